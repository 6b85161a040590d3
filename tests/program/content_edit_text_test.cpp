// Editing page text in place with "Edit Text && Images" in the running program: a click into a
// paragraph opens it in the rich-text engine (the old text hidden in the page's content, the
// engine drawing it), keys edit it, a click outside ends the edit and leaves the page as it was;
// text that cannot be edited is refused; the text is loaded with the page's layout.
#include "content_edit_session.h"
#include "program_fixture.h"

#include "../pdfcore/pdfcore_fixture.h"
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_para_rich_edit.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "interop.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "shell/child_frame.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "widgets/font_map.h"
#include "widgets/spell_check.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <string>

namespace {

using qx::test::PlainText;
using qx::test::ProgramFixture;

// Each call gives a complete text object, so calls can be joined into one content stream. Td moves
// from the origin after BT, which makes x and y plain page coordinates. The text goes unescaped
// into a PDF literal string, so the caller must escape parentheses itself.
std::string line(float x, float y, float size, const std::string& text, const char* font = "F1")
{
    return "BT /" + std::string(font) + " " + std::to_string(size) + " Tf " + std::to_string(x) +
        " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

// A one-page file (400 x 400) of the content, with Helvetica as F1 (and Times-Roman as F2).
QString writePdf(ProgramFixture& program, const std::string& content,
    const QString& name = QStringLiteral("text.pdf"), const std::string& extraFonts = {})
{
    qx::pdfcore::test::MiniPdf pdf;
    // Object numbers come from add, so the fonts and the content stream are added before the page
    // dictionary that refers to them.
    const int f1 = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int f2 = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
    const int stream = pdf.addStream(content);
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Resources << "
                             "/Font << /F1 " +
        std::to_string(f1) + " 0 R /F2 " + std::to_string(f2) + " 0 R " + extraFonts +
        " >> >> /Contents " + std::to_string(stream) + " 0 R >>");
    // The page names object 2 as its parent before that object is filled in; the page tree needs
    // the page's number, which is known only now.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile f(path);
    // The destructor of f flushes and closes the file on return, before the caller opens the path
    // in the program.
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf.bytes());
    return path;
}

// Opens the file and makes the text tool the current one. A null result means that the program did
// not start or has no content edit module, so callers assert on it before using the tool.
CPDE_CE_EditToolHandler* startEditTool(ProgramFixture& program, const QString& path)
{
    if (!program.Start({path}))
        return nullptr;
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    if (!module)
        return nullptr;
    program.Host()->SetCurrentTool(module->m_editTool, 1, 0);
    ProgramFixture::ProcessEvents();
    // Tests grab the page window right after this call, so the page should be drawn by then.
    program.WaitForRendering();
    return module->m_editTool;
}

// Joins the texts of the chain's edits in order, with nothing between them. A null edit or one
// without a combination gives an empty string.
QString allText(CPDE_CE_ParaRichEdit* rich)
{
    QString all;
    IFX_EditCombiation* chain = rich ? rich->GetCombination() : nullptr;
    for (int i = 0; chain && i < chain->CountEdits(); ++i)
        all += chain->GetEdit(unsigned(i))->GetText();
    return all;
}

// The visible text: markers and near-zero separator spaces count as what they stand for.
qx::pdfcore::Object contentsOf(ProgramFixture& program)
{
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    return qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Contents");
}

QByteArray contentBytes(ProgramFixture& program)
{
    // Contents that are not a single stream give an empty array, so a check that looks for an
    // operator in the bytes then fails instead of reading something else.
    const qx::pdfcore::Object contents = contentsOf(program);
    return contents.isStream() ? contents.readDecoded() : QByteArray();
}

// Draws page 1 with an outside renderer. At 72 dpi one point is one pixel, so the 400 x 400 page
// gives a picture of that size. A tool that cannot be run or that fails gives a null image, which
// the caller has to test for.
QImage renderWith(const QString& tool, const QString& pdf, const QString& folder)
{
    const QString out = folder + QStringLiteral("-render-") + tool;
    if (tool == QLatin1String("pdftoppm")) {
        // With -singlefile pdftoppm adds ".png" to the name by itself, while mutool takes the full
        // output name; both end up at the path read below.
        if (QProcess::execute(tool,
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                    QStringLiteral("-singlefile"), pdf, out}) != 0)
            return {};
    } else if (QProcess::execute(QStringLiteral("mutool"),
                   {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                       QStringLiteral("72"), QStringLiteral("-o"), out + QStringLiteral(".png"),
                       pdf, QStringLiteral("1")}) != 0) {
        return {};
    }
    // One common pixel format keeps differences between the two tools' PNG files out of the
    // comparison.
    return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Writes the document as it now stands in memory, with its edits and undone steps, next to the
// original file, which stays as it was for comparison.
QString saveCopy(ProgramFixture& program, const QString& name)
{
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(qx::pdfcore::saveToMemory(*doc->GetPDFDocument()));
    return path;
}

// Three text objects with the same left edge and baselines 14 points apart, which the tool is
// expected to join into one paragraph.
const std::string kParagraph = line(40, 300, 12, "Body line one of the text") +
    line(40, 286, 12, "Body line two of the text") + line(40, 272, 12, "Body line three");

TEST(ProgramContentEditText, ClickTypeMoveAndClickOutsideLeavesThePageAsBefore)
{
    ProgramFixture program;
    const QString path = writePdf(program, kParagraph);
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    // The bytes and the picture must be taken before the click, because opening the paragraph
    // already changes the page's content.
    const QByteArray originalContent = contentBytes(program);
    const QImage before = program.PageWindow()->grab().toImage();

    // A click into the first line: the paragraph opens with its text and the caret at the click.
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    CPDE_CE_ParaRichEdit* rich = tool->RichEdit();
    ASSERT_NE(rich, nullptr);
    ASSERT_NE(rich->GetCombination(), nullptr);
    EXPECT_EQ(rich->GetCombination()->CountEdits(), 1);
    // simplified() turns each run of white space into one space, so the check does not depend on
    // how the joins between the lines are held.
    EXPECT_EQ(PlainText(allText(rich)).simplified(),
        QStringLiteral("Body line one of the text Body line two of the text Body line three"));
    EXPECT_NE(rich->m_focusedCaret, nullptr);
    // The old text is hidden in the page's content; the engine draws it in its place.
    EXPECT_TRUE(contentBytes(program).contains("3 Tr"));
    ASSERT_TRUE(program.WaitForRendering());
    const QImage editing = program.PageWindow()->grab().toImage();
    // The limit is wider than the 0.02 used after the undo: here the engine draws the text in
    // place of the page, while there the page draws its own text both times.
    EXPECT_LT(qx::test::pictureDifference(before, editing), 0.1);

    // Typing at the caret, then the caret keys and Delete.
    IFX_Edit* edit = rich->GetFocusedEdit();
    ASSERT_NE(edit, nullptr);
    // Puts the caret at the very start, so the result of typing does not depend on which side of
    // the first letter the click landed.
    edit->SetCaret(0);
    // The keys are sent to the page window, so they take the route of real input through the
    // window and the tool instead of calling the edit directly.
    QTest::keyClicks(program.PageWindow(), QStringLiteral("XY"));
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(PlainText(allText(rich)).startsWith(QStringLiteral("XYBody")))
        << PlainText(allText(rich)).toStdString();
    // The edits show the marks of the "TOUCHUP" checker: "XYBody" is no word.
    IPWL_SpellCheck* checker = rich->GetSpellCheck();
    ASSERT_NE(checker, nullptr);
    checker->CheckWord("loads");  // the first question loads the dictionaries
    // The count is checked only where the English dictionary is installed. One word is expected,
    // since the rest of the paragraph is ordinary English.
    if (QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic"))) {
        EXPECT_EQ(FindMisspelledWords(edit, checker, nullptr).size(), 1u);
    }
    // Punctuation whose Qt codes are edit key codes ("%" Left, "." Delete) goes in as text.
    edit->SetCaret(0);
    // The character codes are 37 for "%" and 46 for ".", the same numbers as the virtual keys Left
    // and Delete. If the two were mixed up, the caret would move or a letter would vanish, and the
    // text would not start with "%.".
    QTest::keyClicks(program.PageWindow(), QStringLiteral("%."));
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(PlainText(allText(rich)).startsWith(QStringLiteral("%.XYBody")))
        << PlainText(allText(rich)).toStdString();
    // The caret stands behind "%.", so two Backspaces restore "XYBody". Home and Delete then take
    // the X, leaving "YBody".
    program.Key(Qt::Key_Backspace);
    program.Key(Qt::Key_Backspace);
    program.Key(Qt::Key_Home);
    program.Key(Qt::Key_Delete);
    EXPECT_TRUE(PlainText(allText(rich)).startsWith(QStringLiteral("YBody")));
    // Right steps over the Y, so Delete takes the B and "YBody" becomes "Yody".
    program.Key(Qt::Key_Right);
    program.Key(Qt::Key_Delete);
    EXPECT_TRUE(PlainText(allText(rich)).startsWith(QStringLiteral("Yody")));
    program.Key(Qt::Key_End);
    program.Key(Qt::Key_Backspace);
    EXPECT_TRUE(rich->IsModified());

    // Tab, Escape and line feed are left to the page window.
    EXPECT_FALSE(tool->OnChar(9, 0));
    EXPECT_FALSE(tool->OnChar(27, 0));
    EXPECT_FALSE(tool->OnChar(10, 0));
    // Delete over a selection with Shift held does nothing.
    edit->SetSel(0, 3);
    // The raw text is kept, not its PlainText form, so a change to the markers in it would show as
    // well.
    const QString selected = allText(rich);
    QTest::keyClick(program.PageWindow(), Qt::Key_Delete, Qt::ShiftModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(allText(rich), selected);

    // A click outside every paragraph ends the edit and writes the text back; one undo gives
    // the page its old text again.
    program.Click(program.ClientPoint(0, 300, 60));
    // The point (300, 60) lies far below the last baseline at 272. The pointers rich and edit
    // belong to the session that has just ended, so nothing below uses them.
    EXPECT_FALSE(tool->m_bStartEditing);
    EXPECT_EQ(tool->RichEdit(), nullptr);
    EXPECT_NE(contentBytes(program), originalContent);
    // "3 Tr" sets the PDF text render mode that paints nothing; once the edit is over, no text may
    // be left hidden that way.
    EXPECT_FALSE(contentBytes(program).contains("3 Tr"));
    // A single Undo must take back the whole session, with all its typing and deleting, because
    // the page is then compared with the picture from before the click.
    GetUndoInterface(program.Host())->Undo(program.ActiveView()->GetDocFacade());
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_LT(qx::test::pictureDifference(before, program.PageWindow()->grab().toImage()), 0.02);

    // The copy is saved after the undo, so it should look like the original file. The pictures are
    // compared and not the bytes, as the same page can be written in different ways.
    const QString saved = saveCopy(program, QStringLiteral("saved.pdf"));
    // qpdf --check returns 0 only when it finds neither errors nor warnings.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    // Two independent renderers read the saved file, so the result does not rest on the program's
    // own drawing. Both have to be installed, or the null image checks stop the test.
    for (const QString& t : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
        const QImage a = renderWith(t, path, program.Folder() + QStringLiteral("/a"));
        const QImage b = renderWith(t, saved, program.Folder() + QStringLiteral("/b"));
        ASSERT_FALSE(b.isNull()) << t.toStdString();
        ASSERT_FALSE(a.isNull()) << t.toStdString();
        EXPECT_LT(qx::test::pictureDifference(a, b), 0.02) << t.toStdString();
    }
}

TEST(ProgramContentEditText, DoubleClickLeavesThePunctuationAroundAWordOut)
{
    ProgramFixture program;
    // The backslashes escape the parentheses inside the PDF string, so the page shows "(this)".
    const QString path = writePdf(program, line(40, 300, 12, "Dear reader, \\(this\\) is it."));
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    program.Click(program.ClientPoint(0, 45, 303));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    ASSERT_NE(edit, nullptr);
    // Helvetica 12: "reader" from x 69.3 to 104.0, "this" from 114.7 to 133.4.
    const struct {
        float x;
        const char* word;
    } cases[] = {{86.7f, "reader"}, {124, "this"}, {45, "Dear"}};
    // The first two points are the middles of their words: (69.3 + 104.0) / 2 is about 86.7 and
    // (114.7 + 133.4) / 2 about 124. "Dear" is hit five points after its start at 40.
    for (const auto& c : cases) {
        program.DoubleClick(program.ClientPoint(0, c.x, 303));
        // The selection is compared without trimming, so a comma, a parenthesis or a space taken
        // along with the word fails the case.
        EXPECT_EQ(PlainText(edit->GetSelText()), QString::fromLatin1(c.word)) << c.x;
    }
}

TEST(ProgramContentEditText, DoubleClickSelectsTheWordAndCtrlZWithoutAnEditUndoes)
{
    ProgramFixture program;
    const QString path = writePdf(program, line(40, 300, 12, "Hello world"));
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    program.Click(program.ClientPoint(0, 45, 303));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    ASSERT_NE(edit, nullptr);

    // At the paragraph's end (the text is 59.34 points wide) the double click takes the word
    // before.
    const QPoint end = program.ClientPoint(0, 40 + 59.2f, 303);
    // The point is at x 99.2, just inside the text's right edge at 99.34, so the nearest place
    // between letters is the end of the text, with no word after it.
    program.DoubleClick(end);
    // trimmed() lets the selection include a space next to the word; only the choice of the word
    // is checked here.
    EXPECT_EQ(PlainText(edit->GetSelText()).trimmed(), QStringLiteral("world"));

    // In the middle of "Hello".
    program.DoubleClick(program.ClientPoint(0, 52, 303));
    EXPECT_EQ(PlainText(edit->GetSelText()).trimmed(), QStringLiteral("Hello"));

    // Without a content edit, Ctrl+Z undoes the document's last step.
    program.Click(program.ClientPoint(0, 300, 60));
    // The edit has to be closed before the step is added: Ctrl+Z is meant to reach the document's
    // undo list, with the step below as its newest entry.
    ASSERT_FALSE(tool->m_bStartEditing);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_Undo* undo = GetUndoInterface(program.Host());
    ASSERT_NE(undo, nullptr);
    // An undo item that only counts its undos. It deletes itself in Release, so it must be created
    // with new. Release leaves the counter alone, which matters because the counter goes out of
    // scope before the program does.
    struct Step final : IPDE_UndoItem {
        int* undone;
        explicit Step(int* u)
            : undone(u)
        {}
        void Undo() override { ++*undone; }
        void Redo() override {}
        QString& GetName(QString& out) override { return out = QStringLiteral("Step"); }
        void Release() override { delete this; }
    };
    int undone = 0;
    undo->AddItem(doc, new Step(&undone), 0);
    QTest::keyClick(program.PageWindow(), Qt::Key_Z, Qt::ControlModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_GE(undone, 1);
}

TEST(ProgramContentEditText, TextThatCannotBeEditedIsRefusedAndTheClickConsumed)
{
    const struct {
        const char* name;
        // The first four numbers before Tm are the matrix a b c d. 0 1 -1 0 is a quarter turn, a
        // negative a with a positive d mirrors, and 0.9998 with 0.02 turns by only about 1.1
        // degrees. The skewed case keeps a and d at 1 and has just b at 0.05, so testing for a
        // true rotation would not catch it.
        std::string content;
        const char* message;
    } cases[] = {
        {"turned 90 degrees", "BT /F1 12 Tf 0 1 -1 0 200 100 Tm (Turned text) Tj ET\n",
            "Can not edit rotated text."},
        {"turned 180 degrees", "BT /F1 12 Tf -1 0 0 -1 300 300 Tm (Upside down) Tj ET\n",
            "Can not edit rotated text."},
        {"mirrored", "BT /F1 12 Tf -1 0 0 1 300 300 Tm (Mirrored text) Tj ET\n",
            "Can not edit rotated text."},
        {"turned a little", "BT /F1 12 Tf 0.9998 0.02 -0.02 0.9998 100 300 Tm (Slightly) Tj ET\n",
            "Can not edit rotated text."},
        {"skewed through b", "BT /F1 12 Tf 1 0.05 0 1 100 300 Tm (Skewed text) Tj ET\n",
            "Can not edit rotated text."},
        {"type 3", "BT /T3 24 Tf 100 300 Td (abab) Tj ET\n",
            "Edit Text Tool doesn't support the type 3 fonts."},
    };
    // Every case gets its own running program, so no open document or tool state carries over from
    // the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture program;
        qx::pdfcore::test::MiniPdf probe;
        std::string fonts;
        QString path;
        if (std::string(c.name) == "type 3") {
            // The Type 3 font is built into its own file.
            qx::pdfcore::test::MiniPdf pdf;
            // The glyph is a filled square of 1000 units with an advance of 1000. With the font
            // matrix of 0.001 and size 24 it comes out 24 points wide and high.
            const int proc = pdf.addStream("1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
            // Codes 97 and 98, "a" and "b", both map to the square, so "abab" draws four of them
            // side by side, from x 100 to 196.
            const int t3 = pdf.add(
                "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 "
                "0.001 0 0] /CharProcs << /sq " +
                std::to_string(proc) +
                " 0 R >> /Encoding << /Type /Encoding /Differences [97 /sq /sq] >> /FirstChar 97 "
                "/LastChar 98 /Widths [1000 1000] >>");
            const int stream = pdf.addStream(c.content);
            const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] "
                                     "/Resources << /Font << /T3 " +
                std::to_string(t3) + " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
            pdf.setObject(
                2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
            path = program.Folder() + QStringLiteral("/t3.pdf");
            // The file is closed at the end of this block, before the program opens it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(pdf.bytes());
        } else {
            path = writePdf(program, c.content);
        }
        CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
        ASSERT_NE(tool, nullptr);
        const QByteArray content = contentBytes(program);
        // Message boxes shown while the program started are counted first, so the check after the
        // click sees only what the click caused.
        const int boxes = program.Prompter().count(qx::platform::PromptKind::MessageBox);

        // The middle of the text's box, found from the page's own objects.
        IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
        // The objects are read afresh from the document, so the click point does not depend on
        // what the tool made of the text. The middle of the bounds works for turned and mirrored
        // text too, whose start is not at the lower left.
        const qx::pdfcore::PageObjectList list =
            qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 0);
        ASSERT_EQ(list.count(), 1);
        const qx::pdfcore::Rect box = list.at(0)->bounds();
        IPDE_PageView* view = doc->GetCurrentDocView()->GetPageView(0);
        ASSERT_NE(view, nullptr);
        int x = 0;
        int y = 0;
        view->PagePointToDevice((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, &x, &y);
        // The tool is called directly and not through a simulated click, because the return value
        // tells whether it took the press.
        EXPECT_TRUE(tool->OnLButtonDown(view, 0, QPoint(x, y))) << "the click is consumed";
        tool->OnLButtonUp(view, 0, QPoint(x, y));
        // Press and release together must bring up exactly one message.
        ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), boxes + 1);
        EXPECT_EQ(program.Prompter().last().text, QString::fromUtf8(c.message));
        EXPECT_FALSE(tool->m_bStartEditing);
        EXPECT_EQ(tool->RichEdit(), nullptr);
        EXPECT_EQ(contentBytes(program), content) << "the page is untouched";
    }
}

TEST(ProgramContentEditText, KeepOnDocumentSwitchFollowsThePermissionToModify)
{
    ProgramFixture program;
    const QString path = writePdf(program, kParagraph);
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->KeepOnDocumentSwitch());

    // An encrypted copy that forbids changes.
    const QString locked = program.Folder() + QStringLiteral("/locked.pdf");
    // The two arguments after --encrypt are the user and the owner password, then comes the key
    // length; --modify=none denies changes and "--" ends the encryption options.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--encrypt"), QStringLiteral(""), QStringLiteral("owner"),
                      QStringLiteral("256"), QStringLiteral("--modify=none"), QStringLiteral("--"),
                      path, locked}),
        0);
    ASSERT_TRUE(program.Open(locked));
    // The tool is the same object as before and only the open document has changed, so the answer
    // has to come from the current document's permissions.
    EXPECT_FALSE(tool->KeepOnDocumentSwitch());
}

}  // namespace

namespace {

// Every text object of the shown page as one paragraph, loaded quietly into a rich edit of the
// program's font map.
struct Loaded {
    // Stays null when the page or its paragraphs could not be had. It can also be set while ok is
    // false, if BeginEdit refused, so callers test ok first.
    std::unique_ptr<CPDE_CE_ParaRichEdit> rich;
    bool ok = false;
};

// Goes around the tool and its grouping into paragraphs: all text on the page is handed over as
// one hit. The tests that use it thus see only how the loader splits text into sections and
// spaces.
Loaded loadWholePage(ProgramFixture& program)
{
    Loaded out;
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    // The paragraphs are asked for before the page objects and only tested for null; the grouping
    // found here is not used.
    if (!module || !page || !module->m_paraStore->GetPageParagraphs(doc, page))
        return out;
    qx::pdfcore::PageObjectList* objects = module->m_paraStore->PageObjects(doc, page);
    CPDE_CE_ParaHit hit;
    hit.page = page;
    for (int i = 0; i < objects->count(); ++i) {
        // Objects that are not text are skipped, but i still counts them, so the stored positions
        // are places in the page's full object list.
        auto* text = dynamic_cast<qx::pdfcore::TextObject*>(objects->at(i));
        if (!text)
            continue;
        hit.paragraph.objects.push_back(text);
        hit.paragraph.positions.push_back(i);
        hit.paragraph.indices.push_back(i);
        // The rectangle grows with each object until it covers all the text.
        hit.paragraph.rect = hit.paragraph.rect.united(text->bounds());
    }
    hit.paragraph.id = 1;
    std::vector<CPDE_CE_ParaEditSetup> setups;
    qx::contentedit::BuildParaEditSetups(program.Host(), doc, nullptr, nullptr, 1, {hit}, setups);
    out.rich = std::make_unique<CPDE_CE_ParaRichEdit>(
        program.Host(), program.Host()->GetFontMap(doc->GetPDFDocument()));
    out.ok = out.rich->BeginEdit(setups, setups.front().pageView, {0, 0}, false);
    return out;
}

// One character copied out of an edit, with the section it stands in and its properties, so that
// tests can go over the text without the iterator.
struct Word {
    char16_t ch;
    int section;
    CFVT_WordProps props;
};

std::vector<Word> wordsOf(IFX_Edit* edit)
{
    std::vector<Word> out;
    IFX_Edit_Iterator* it = edit->GetIterator();
    it->SetAtIndex(0);
    CFVT_WordData w;
    // The word at the starting place is read on its own, because the loop moves on before it
    // reads.
    if (it->GetWord(w))
        out.push_back({w.Word, it->GetAt().nSecIndex, w.WordProps});
    while (it->NextWord()) {
        if (it->GetWord(w))
            out.push_back({w.Word, it->GetAt().nSecIndex, w.WordProps});
    }
    return out;
}

// Sections are counted from 0, so the highest index plus one is their number. Without words this
// gives 0, and an empty section after the last word is not counted.
int sectionsOf(const std::vector<Word>& words)
{
    int last = -1;
    for (const Word& w : words)
        last = std::max(last, w.section);
    return last + 1;
}

TEST(ProgramContentEditText, LoadingKeepsTheLayoutOfThePageText)
{
    // Courier: every line of the same count of characters is as wide as the others.
    const std::string courier = "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Courier >>";
    // A Courier character is 0.6 of the font size wide, here 6 points. A line of 19 characters is
    // 114 points wide and runs from x 40 to 154. F3 exists only in files written with the extra
    // font above.
    auto mono = [](float x, float y, const std::string& s) { return line(x, y, 10, s, "F3"); };
    const struct {
        const char* name;
        std::string content;
        // In the first case each line is full, so the breaks are plain wrapping and give one
        // section. In the last case "eeee" takes 24 points, and "iiii" with a space would need
        // just 30 more of the 114, so the break after it was no wrapping and starts a second
        // section.
        int sections;
    } cases[] = {
        {"a paragraph wrapped by the layout",
            mono(40, 300, "aaaa bbbb cccc dddd") + mono(40, 288, "eeee ffff gggg hhhh") +
                mono(40, 276, "iiii jjjj kkkk llll"),
            1},
        {"a heading and its body",
            line(40, 320, 18, "Heading") + line(40, 300, 10, "Body text of the page") +
                line(40, 288, 10, "more body text"),
            2},
        {"a line starting far right of the plate",
            mono(40, 300, "aaaa bbbb cccc dddd") + mono(120, 288, "eeee ffff"), 2},
        {"a short line ends its section",
            mono(40, 300, "aaaa bbbb cccc dddd") + mono(40, 288, "eeee") +
                mono(40, 276, "iiii jjjj kkkk llll"),
            2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFixture program;
        const QString path = writePdf(program, c.content, QStringLiteral("layout.pdf"), courier);
        ASSERT_TRUE(program.Start({path}));
        // The rich edit uses the program's font map. Being declared after the program, it is
        // destroyed before it.
        Loaded loaded = loadWholePage(program);
        ASSERT_TRUE(loaded.ok);
        IFX_Edit* edit = loaded.rich->GetCombination()->GetEdit(0);
        const std::vector<Word> words = wordsOf(edit);
        EXPECT_EQ(sectionsOf(words), c.sections) << edit->GetText().toStdString();
        if (c.sections == 1) {
            // The joins of the lines are stand-in spaces as wide as the text's own (they hang
            // past a line's end and keep the words apart once the lines are joined).
            int separators = 0;
            // Three lines have two joins. The nine spaces that belong to the text itself must not
            // match, or the sum would be higher than two.
            for (const Word& w : words)
                separators +=
                    w.ch == u' ' && (w.props.nWordStyle & 0x100) && w.props.fHorzScale == 100;
            EXPECT_EQ(separators, 2);
        }
        loaded.rich->FinishEdit(false);
    }
}

TEST(ProgramContentEditText, TwoObjectsTwentyPointsApartLoadOneGapSpace)
{
    ProgramFixture program;
    // "Left" in Helvetica 12 is 20.016 points wide.
    const QString path =
        writePdf(program, line(40, 300, 12, "Left") + line(40 + 20.016f + 20, 300, 12, "Right"));
    ASSERT_TRUE(program.Start({path}));
    Loaded loaded = loadWholePage(program);
    ASSERT_TRUE(loaded.ok);
    // The second object starts at 40 + 20.016 + 20 = 80.016, which leaves exactly 20 points of
    // empty page behind "Left".
    const std::vector<Word> words = wordsOf(loaded.rich->GetCombination()->GetEdit(0));
    int gaps = 0;
    for (const Word& w : words) {
        // A gap space has a horizontal scale of 0 and carries its width in fExtraSpace, unlike the
        // line joins in the test above, whose scale is 100.
        if (w.ch == u' ' && w.props.fHorzScale == 0) {
            ++gaps;
            EXPECT_NEAR(w.props.fExtraSpace, 20, 0.5);
        }
    }
    EXPECT_EQ(gaps, 1);
    // In the plain text the gap reads as one ordinary space, however wide it is.
    EXPECT_EQ(PlainText(loaded.rich->GetCombination()->GetEdit(0)->GetText()),
        QStringLiteral("Left Right"));
    loaded.rich->FinishEdit(false);
}

}  // namespace

namespace {

TEST(ProgramContentEditText, AChainOfThreeParagraphsFlowsFromOneEditIntoTheNext)
{
    ProgramFixture program;
    const QString path = writePdf(program,
        line(40, 300, 12, "First box") + line(40, 250, 12, "Second box") +
            line(40, 200, 12, "Third box"));
    ASSERT_TRUE(program.Start({path}));
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    ASSERT_NE(module->m_paraStore->GetPageParagraphs(doc, page), nullptr);
    qx::pdfcore::PageObjectList* objects = module->m_paraStore->PageObjects(doc, page);
    ASSERT_EQ(objects->count(), 3);
    std::vector<CPDE_CE_ParaHit> hits;
    // Each object becomes a hit of its own, with its own rectangle and a distinct id (10, 11, 12),
    // so the chain gets one edit per box.
    for (int i = 0; i < 3; ++i) {
        CPDE_CE_ParaHit hit;
        hit.page = page;
        // The page is written with text objects only, so the cast needs no check.
        auto* text = static_cast<qx::pdfcore::TextObject*>(objects->at(i));
        hit.paragraph.objects = {text};
        hit.paragraph.positions = {i};
        hit.paragraph.indices = {i};
        hit.paragraph.rect = text->bounds();
        hit.paragraph.id = 10 + i;
        hits.push_back(hit);
    }
    std::vector<CPDE_CE_ParaEditSetup> setups;
    qx::contentedit::BuildParaEditSetups(program.Host(), doc, nullptr, nullptr, 1, hits, setups);
    CPDE_CE_ParaRichEdit rich(program.Host(), program.Host()->GetFontMap(doc->GetPDFDocument()));
    // A point in no paragraph: the edit opens without a focused caret.
    ASSERT_TRUE(rich.BeginEdit(setups, setups.front().pageView, {350, 380}, false));
    EXPECT_EQ(rich.m_focusedCaret, nullptr);
    IFX_EditCombiation* chain = rich.GetCombination();
    ASSERT_EQ(chain->CountEdits(), 3);
    const char* texts[] = {"First box", "Second box", "Third box"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PlainText(chain->GetEdit(unsigned(i))->GetText()), QString::fromLatin1(texts[i]));

    // Typed at the end of the first box, the text no longer fits it and goes on in the second.
    chain->SetFocusEdit(0, chain->GetEdit(0)->GetTotalWords());
    // The focus was set by hand just before, as the edit opened without a caret; the text is
    // inserted at that place, behind the last word of the first box.
    CFVT_WordProps props;
    // The index is looked up in the same font map that the rich edit was built with, since a font
    // index has meaning only within its own map.
    props.nFontIndex =
        program.Host()->GetFontMap(doc->GetPDFDocument())->GetFontIndex("Helvetica", 1, 0, 1, 0, 0);
    props.fFontSize = 12;
    const QString more = QStringLiteral(" and many more words that do not fit");
    ASSERT_TRUE(chain->InsertText(more, 1, nullptr, &props, true));
    // All three texts are read after the insertion, because text pushed out of one box can move on
    // through the next ones.
    const QString first = PlainText(chain->GetEdit(0)->GetText());
    const QString second = PlainText(chain->GetEdit(1)->GetText());
    const QString third = PlainText(chain->GetEdit(2)->GetText());
    // The box is as wide as its old text: the first typed word already goes on.
    EXPECT_EQ(first.trimmed(), QStringLiteral("First box"));
    EXPECT_TRUE(second.startsWith(QStringLiteral("and many"))) << second.toStdString();
    // All white space is removed before comparing, since spaces and breaks at the box borders may
    // change as the text flows. What is left proves that no letter was lost, doubled or moved: the
    // typed words stand between "First box" and "Second box".
    auto squeezed = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    EXPECT_EQ(squeezed(first + second + third),
        squeezed(QStringLiteral("First box") + more + QStringLiteral("Second box Third box")));
    rich.FinishEdit(true);
}

}  // namespace

namespace {

TEST(ProgramContentEditText, ClosingTheDocumentOfAnOpenEditLeavesTheToolIdle)
{
    ProgramFixture program;
    const QString path = writePdf(program, kParagraph);
    // The second file needs its own name, as the default name would overwrite the first.
    const QString other = writePdf(program, kParagraph, QStringLiteral("other.pdf"));
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);

    // The edit's pages and views go with the document; the other document is drawn, typed in
    // and clicked without them.
    ASSERT_TRUE(program.ActiveFrame()->CloseFrame());
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(program.Open(other));
    // The same tool object that held the edit is made current again, so any state left over from
    // the closed document would show in the steps below.
    program.Host()->SetCurrentTool(tool, 1, 0);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(program.WaitForRendering());
    // The picture is thrown away; grabbing it makes the window paint at once, with the tool active
    // and no edit open.
    program.PageWindow()->grab();
    // The key has no edit to go to, and the click after it hits an empty part of the page, so
    // neither may start a new edit.
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Z"));
    program.Click(program.ClientPoint(0, 300, 60));
    EXPECT_FALSE(tool->m_bStartEditing);
    EXPECT_EQ(tool->RichEdit(), nullptr);
}

}  // namespace
