// Edited text becomes page content in the running program: a click outside the edited paragraph
// writes the edit back as new page objects with one undo group "Typing"; Edit > Undo and Redo
// step through it; the saved file keeps the new text and renders alike in other renderers.
#include "content_edit_session.h"

#include "../pdfcore/pdfcore_fixture.h"
#include "contentedit/ce_content_undo.h"
#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_para_rich_edit.h"
#include "contentedit/ce_undo_items.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "interop.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "shell/main_frame.h"
#include "undo_steps.h"
#include "view/doc_view.h"
#include "view/doc_view_impl.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace {

using qx::test::ProgramFixture;

using qx::test::ExpectCleanFile;
using qx::test::TextLine;

// The content string becomes the only page of the file, which is why the helpers below can address
// page index 0 directly. Two calls in one test need different names, as both would otherwise use
// text.pdf.
QString writePdf(ProgramFixture& program, const std::string& content,
    const QString& name = QStringLiteral("text.pdf"))
{
    return qx::test::WriteTextPdf(program, {content}, name);
}

// Yields null when the program does not come up with the module, so each test asserts the pointer
// before it clicks anything.
CPDE_CE_EditToolHandler* startEditTool(ProgramFixture& program, const QString& path)
{
    CPDE_CE_Module* module = qx::test::StartWithTool(program, path, qx::test::EditTool);
    return module ? module->m_editTool : nullptr;
}

// The active document is looked up on each call rather than kept, so a helper called after another
// file was opened works on that newer document.
IPDE_PEDocument* document(ProgramFixture& program)
{
    return qx::test::ActiveDocument(program);
}

// Decoded bytes are compared, so the way the stream is compressed plays no part. A Contents entry
// that is not a single stream gives an empty array.
QByteArray contentBytes(ProgramFixture& program)
{
    const qx::pdfcore::Object contents =
        qx::pdfcore::pageDictionary(*document(program)->GetPDFDocument(), 0).get("Contents");
    return contents.isStream() ? contents.readDecoded() : QByteArray();
}

// The current text of the page: a saved copy read back.
QString pageText(ProgramFixture& program, const QString& name)
{
    return qx::test::PdfText(qx::test::SaveCopy(program, name));
}

// The text objects of the page's list in the paragraph store.
int textObjectCount(ProgramFixture& program)
{
    IPDE_PEDocument* doc = document(program);
    qx::pdfcore::PageObjectList* list =
        qx::contentedit::PageObjectsOf(program.Host(), doc, doc->GetPage(0));
    // A null list ends the loop at once and counts as 0 objects. The comparison adds 1 for a text
    // object and 0 for another type.
    int n = 0;
    for (int i = 0; list && i < list->count(); ++i)
        n += list->at(i)->type() == qx::pdfcore::PageObjectType::Text;
    return n;
}

// Three baselines 14 units apart at size 12 (300, 286, 272) are close enough to be taken as one
// paragraph. They are also the three text objects that the tests count after an undo or a cancel.
const std::string kParagraph = TextLine(40, 300, 12, "Body line one of the text") +
    TextLine(40, 286, 12, "Body line two of the text") + TextLine(40, 272, 12, "Body line three");

// Follows one edit through its whole life: typing with its own small undo steps, the write-back
// that replaces them by one group, two rounds of undo and redo, a second opening of the paragraph,
// and a reload of the saved file. The picture and texts taken early on are the references for the
// later stages, so the order of the steps matters.
TEST(ProgramContentWriteBack, TypedTextBecomesContentAndEditUndoRedoStepThroughIt)
{
    ProgramFixture program;
    const QString path = writePdf(program, kParagraph);
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    IPDE_PEDocument* doc = document(program);
    // Grabbed before the first click, so neither caret nor edit box is in the picture that the
    // undone page is compared with.
    const QImage before = program.PageWindow()->grab().toImage();
    const QString oldText = qx::test::PdfText(path);
    // If text extraction failed and gave nothing, the later equality checks could pass by
    // comparing empty strings; this stops the test before that.
    ASSERT_TRUE(oldText.startsWith(QStringLiteral("Body line one")));

    // The point lies 1 unit right of the line start at x 40 and 4 units above the baseline at 300,
    // so it hits the first letter of the first line.
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    ASSERT_NE(edit, nullptr);
    // A click puts the caret at a place that depends on the glyph hit. Position 0 makes sure the
    // typed words come before "Body".
    edit->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("new words "));
    ProgramFixture::ProcessEvents();
    // While typing, Edit > Undo steps back through the typed characters.
    CMainFrame* frame = program.MainFrame();
    ASSERT_TRUE(frame->IsCommandEnabled(kCmdEditUndo));
    frame->OnCommand(kCmdEditUndo);
    // Together the two checks pin down the size of the step: after the undo the text must read
    // "new wordsBody line one", with just the typed space gone. An undo that took a whole word
    // would fail the first check, and one that did nothing would fail the second.
    EXPECT_TRUE(edit->GetText().startsWith(QStringLiteral("new words"))) << "one character less";
    EXPECT_FALSE(edit->GetText().startsWith(QStringLiteral("new words ")));
    frame->OnCommand(kCmdEditRedo);
    EXPECT_TRUE(edit->GetText().startsWith(QStringLiteral("new words ")));

    // A click outside: the new text is the page's content at once, no longer hidden text.
    program.Click(program.ClientPoint(0, 300, 60));
    EXPECT_FALSE(tool->m_bStartEditing);
    // In PDF content "3 Tr" sets the text rendering mode that paints nothing. Finding it here
    // would mean that the page still carries the paragraph in its hidden form.
    EXPECT_FALSE(contentBytes(program).contains("3 Tr"));
    EXPECT_TRUE(doc->IsModified());
    // Serves as the reference for both redos and for the reopened file, so they are held to the
    // exact text of the first write-back and not just to its beginning.
    const QString typed = pageText(program, QStringLiteral("typed.pdf"));
    EXPECT_TRUE(typed.startsWith(QStringLiteral("new words Body line one"))) << typed.toStdString();
    ExpectCleanFile(program.Folder() + QStringLiteral("/typed.pdf"));
    ASSERT_TRUE(program.WaitForRendering());
    const QImage written = program.PageWindow()->grab().toImage();
    // The same limit of 0.02 separates changed from equal pictures throughout this test: above it
    // the page looks different, below it the page counts as restored.
    EXPECT_GT(qx::test::pictureDifference(before, written), 0.02) << "the view shows new text";

    // The typing steps are gone: one step "Typing" holds the whole change.
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Typing"));
    frame->OnCommand(kCmdEditUndo);
    EXPECT_EQ(pageText(program, QStringLiteral("undone.pdf")), oldText);
    // Equal text alone could also come from one merged object; the count shows that the original
    // three are in the list again.
    EXPECT_EQ(textObjectCount(program), 3) << "the old objects are back";
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_LT(qx::test::pictureDifference(before, program.PageWindow()->grab().toImage()), 0.02);
    ExpectCleanFile(program.Folder() + QStringLiteral("/undone.pdf"));
    ASSERT_TRUE(frame->IsCommandEnabled(kCmdEditRedo));
    frame->OnCommand(kCmdEditRedo);
    EXPECT_EQ(pageText(program, QStringLiteral("redone.pdf")), typed);
    // A second undo and redo work on fresh copies.
    frame->OnCommand(kCmdEditUndo);
    EXPECT_EQ(pageText(program, QStringLiteral("undone2.pdf")), oldText);
    frame->OnCommand(kCmdEditRedo);
    EXPECT_EQ(pageText(program, QStringLiteral("redone2.pdf")), typed);

    // The paragraph is editable again and holds the new text.
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    EXPECT_TRUE(
        tool->RichEdit()->GetFocusedEdit()->GetText().startsWith(QStringLiteral("new words")));
    program.Click(program.ClientPoint(0, 300, 60));

    // Saved and opened again, the new text is the page's.
    const QString saved = qx::test::SaveCopy(program, QStringLiteral("saved.pdf"));
    // The saved copy becomes the active document here, so the window grabbed below shows that file
    // and no longer the edited one.
    ASSERT_TRUE(program.Open(saved));
    EXPECT_EQ(qx::test::PdfText(saved), typed);
    ASSERT_TRUE(program.WaitForRendering());
    // Compared with the picture taken right after the write-back, when no edit was open either, so
    // caret and box cannot account for a difference.
    EXPECT_LT(qx::test::pictureDifference(written, program.PageWindow()->grab().toImage()), 0.02);
}

// Covers three ways out of an edit that must leave no trace: leaving it untouched, cancelling with
// an empty undo stack, and cancelling on top of an earlier committed step. Clicking outside
// commits, while FinishContentEdit(1) discards.
TEST(ProgramContentWriteBack, FinishingWithoutAChangeOrCancelledLeavesContentAndStackAlone)
{
    ProgramFixture program;
    const QString path = writePdf(program, kParagraph);
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    IPDE_PEDocument* doc = document(program);
    const QByteArray original = contentBytes(program);
    IPDE_Undo* undo = GetUndoInterface(program.Host());

    // Opened and left without a change.
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    program.Click(program.ClientPoint(0, 300, 60));
    // Byte equality is stricter than equal text: even a rewrite that produced the same words with
    // other operators would be noticed.
    EXPECT_EQ(contentBytes(program), original);
    EXPECT_FALSE(undo->CanUndo(doc));

    // Typed, then cancelled: the old text shows again and the stack is as before.
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("abc"));
    ProgramFixture::ProcessEvents();
    // The typing must first be seen as undoable, otherwise the check after the cancel would pass
    // without showing that the typing steps were removed.
    EXPECT_TRUE(undo->CanUndo(doc));
    tool->FinishContentEdit(1);
    EXPECT_EQ(contentBytes(program), original);
    EXPECT_FALSE(undo->CanUndo(doc));
    EXPECT_EQ(textObjectCount(program), 3);

    // With an earlier step on the stack a cancelled edit leaves the stack ending on that step.
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    // The caret goes to the start so that this committed edit differs from the original text in
    // its first word.
    tool->RichEdit()->GetFocusedEdit()->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Kept "));
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    ASSERT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Typing"));
    // The test needs the position and length of the document's stack, which it reaches through the
    // implementation class. The position counts the applied steps, so the step last done is at
    // position() - 1.
    auto* impl = dynamic_cast<CPDE_UndoImpl*>(undo);
    CPDE_DocUndo* stack = impl->GetDocData(doc)->documentStack;
    const int steps = stack->position();
    const int count = stack->count();
    // The state to return to is now the content with "Kept " in it, not the file's original
    // content.
    const QByteArray kept = contentBytes(program);
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("xyz"));
    ProgramFixture::ProcessEvents();
    tool->FinishContentEdit(1);
    EXPECT_EQ(contentBytes(program), kept);
    // Both numbers are needed. The position alone would miss cancelled typing steps left behind as
    // redoable entries after it; the count would show them.
    EXPECT_EQ(stack->position(), steps);
    EXPECT_EQ(stack->count(), count);
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Typing"));
    EXPECT_FALSE(undo->CanRedo(doc));
    undo->Undo(doc);
    EXPECT_EQ(pageText(program, QStringLiteral("undone.pdf")), qx::test::PdfText(path))
        << "the earlier step is the one undone";
}

// Two changes that touch more than text objects: emptying a paragraph also removes its entry in
// the paragraph store, and underlining adds path objects to the page. In both cases a single undo
// has to take back all parts together.
TEST(ProgramContentWriteBack, EmptiedParagraphLosesItsRecordAndUnderlinesJoinTheGroup)
{
    ProgramFixture program;
    // With baselines 200 units apart the two lines form separate paragraphs, which the count of 2
    // below confirms before anything is edited.
    const QString path = writePdf(
        program, TextLine(40, 300, 12, "Short text") + TextLine(40, 100, 12, "Other text"));
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    IPDE_PEDocument* doc = document(program);
    CPDE_CE_ParaStructStore* store = GetContentEditModule(program.Host())->m_paraStore;
    ASSERT_EQ(store->GetPageParagraphs(doc, doc->GetPage(0))->size(), 2u);

    // All of the first paragraph deleted: its objects and its record go.
    program.Click(program.ClientPoint(0, 42, 303));
    ASSERT_TRUE(tool->m_bStartEditing);
    program.Key(Qt::Key_End);
    // "Short text" has 10 characters, so the last two of the 12 key presses meet an already empty
    // paragraph and must change nothing, in particular not in the other paragraph.
    for (int i = 0; i < 12; ++i)
        program.Key(Qt::Key_Backspace);
    EXPECT_TRUE(tool->RichEdit()->GetFocusedEdit()->GetText().trimmed().isEmpty());
    program.Click(program.ClientPoint(0, 300, 200));
    // Saving a copy and reading it back shows that the text is gone from the file's content as
    // well as from the edit.
    EXPECT_EQ(qx::test::PdfText(qx::test::SaveCopy(program, QStringLiteral("emptied.pdf"))),
        QStringLiteral("Other text"));
    EXPECT_EQ(store->GetPageParagraphs(doc, doc->GetPage(0))->size(), 1u);
    // Undo brings objects and record back.
    GetUndoInterface(program.Host())->Undo(doc);
    EXPECT_EQ(qx::test::PdfText(qx::test::SaveCopy(program, QStringLiteral("back.pdf"))),
        QStringLiteral("Short text Other text"));
    EXPECT_EQ(store->GetPageParagraphs(doc, doc->GetPage(0))->size(), 2u);

    // Underlined text: the band is a path object recorded in the same group.
    program.Click(program.ClientPoint(0, 42, 103));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    ASSERT_NE(edit, nullptr);
    edit->SetSel(0, -1);
    edit->SetRichTextUnderline(true);
    program.Click(program.ClientPoint(0, 300, 200));
    // The pointer is fetched once and read again after undo and redo, so those steps must change
    // this list in place and not swap it for another.
    qx::pdfcore::PageObjectList* list =
        qx::contentedit::PageObjectsOf(program.Host(), doc, doc->GetPage(0));
    // Counts anew at each call, because the list changes between the checks.
    auto paths = [&] {
        int n = 0;
        for (int i = 0; i < list->count(); ++i)
            n += list->at(i)->type() == qx::pdfcore::PageObjectType::Path;
        return n;
    };
    // One underline may be drawn as several bands, so the test asks for at least one path and does
    // not fix the number.
    EXPECT_GE(paths(), 1);
    ExpectCleanFile(qx::test::SaveCopy(program, QStringLiteral("underlined.pdf")));
    GetUndoInterface(program.Host())->Undo(doc);
    EXPECT_EQ(paths(), 0);
    GetUndoInterface(program.Host())->Redo(doc);
    EXPECT_GE(paths(), 1);
}

}  // namespace

namespace {

// The paragraph box of the open content edit in window pixels.
qx::pdfcore::IntRect boxOnScreen(ProgramFixture& program, CPDE_CE_EditToolHandler* tool, int i = 0)
{
    qx::pdfcore::IntRect d;
    IPDE_PageView* view = document(program)->GetCurrentDocView()->GetPageView(0);
    view->PageRectToDevice(tool->Paragraphs()[size_t(i)].currentRect, &d);
    return d;
}

// Looks at the step last applied and counts the box items inside it. A last step that is not a
// group gives 0, and items of other kinds in the group are passed over.
int resizeItemsOfLastStep(ProgramFixture& program)
{
    auto* undo = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(program.Host()));
    CPDE_DocUndo* stack = undo->GetDocData(document(program))->documentStack;
    auto* group = dynamic_cast<CPDE_GroupUndoItem*>(stack->itemAt(stack->position() - 1));
    int n = 0;
    for (int i = 0; group && i < group->CountItems(); ++i)
        n += dynamic_cast<CPDE_CE_ParaResizeUndoItem*>(group->GetItem(i)) != nullptr;
    return n;
}

// Resizes a box by dragging, moves it with the arrow keys, and then commits both. While the edit
// is open each action has its own named step; after the commit one undo takes back the whole
// change.
TEST(ProgramContentBoxes, HandlesResizeAndReflowArrowsMoveAndTheBoxIsWrittenBack)
{
    ProgramFixture program;
    const QString path = writePdf(program, kParagraph);
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    program.Click(program.ClientPoint(0, 60, 290));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    // Kept from before the drag, as the re-flow is judged by how this rectangle gets narrower and
    // higher.
    const qx::pdfcore::Rect content = edit->GetContentRect();

    // The pointer over the right handle shows the horizontal resize cursor.
    qx::pdfcore::IntRect box = boxOnScreen(program, tool);
    // One pixel inside the right edge and at half height, where the middle handle of that side is
    // found and the corners are far away.
    const QPoint right(box.x1 - 1, (box.y0 + box.y1) / 2);
    program.MoveMouse(right);
    // Handles are known by number: 6 is the middle of the right side, and the next test uses 2 for
    // the middle of the left side.
    EXPECT_EQ(tool->BoxHandle(), 6);
    EXPECT_EQ(program.PageWindow()->cursor().shape(), Qt::SizeHorCursor);

    // Dragged to the left, the text re-flows into the narrower box: more lines.
    const QPoint narrower(box.x0 + box.width() / 2, right.y());
    program.Drag(right, narrower);
    ProgramFixture::ProcessEvents();
    const qx::pdfcore::Rect reflowed = edit->GetContentRect();
    // Lines break between words, so the text does not fill the halved box exactly. Three quarters
    // of the old width leaves room for that and still rules out an unchanged layout.
    EXPECT_LT(reflowed.width(), content.width() * 0.75f);
    // The lines are 14 units apart, so a single additional line already adds clearly more than the
    // 5 asked for.
    EXPECT_GT(reflowed.height(), content.height() + 5);
    // The only box of the edit is the last of its chain: its plate reaches the page's bottom.
    EXPECT_NEAR(edit->GetPlateRect().y0, 0, 0.01);
    EXPECT_EQ(resizeItemsOfLastStep(program), 2);
    EXPECT_EQ(
        qx::test::nextUndoStepName(program.Host(), document(program)), QStringLiteral("Edit Text"));

    // The box stays selected: Shift+Right moves it 10 points, Right 1 point.
    const float left = tool->Paragraphs()[0].currentRect.x0;
    QTest::keyClick(program.PageWindow(), Qt::Key_Right, Qt::ShiftModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(tool->Paragraphs()[0].currentRect.x0, left + 10, 0.5);
    program.Key(Qt::Key_Right);
    EXPECT_NEAR(tool->Paragraphs()[0].currentRect.x0, left + 11, 0.5);
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), document(program)),
        QStringLiteral("Resize Para"));

    // Written back with the new layout; one undo restores the old text.
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    const QString saved = qx::test::SaveCopy(program, QStringLiteral("boxes.pdf"));
    ExpectCleanFile(saved);
    QProcess p;
    // pdftotext must be installed and on the search path. The -layout option keeps the lines as
    // they are placed on the page, and the final dash sends the text to standard output. If the
    // program cannot start, the output is empty and the line check fails.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), saved, QStringLiteral("-")});
    p.waitForFinished();
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_GT(lines.size(), 3) << "re-flowed into more lines";
    // Resize, both moves and the re-flow are undone by this one call, since the commit joined them
    // into a single step.
    GetUndoInterface(program.Host())->Undo(document(program));
    EXPECT_EQ(pageText(program, QStringLiteral("old.pdf")), qx::test::PdfText(path));
}

// Shows two cases in which the box changes but the line breaks do not: a wider box that returns to
// its old left edge, and a box shifted by keys that must be rewritten at its new place although
// nothing was typed.
TEST(ProgramContentBoxes, AMoveAloneRewritesAndALeftDragKeepingTheLayoutSnapsBack)
{
    ProgramFixture program;
    const QString path = writePdf(program, kParagraph);
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    program.Click(program.ClientPoint(0, 60, 290));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    // The left edge of this rectangle is what the box must return to after the drag.
    const qx::pdfcore::Rect plate = edit->GetPlateRect();

    // The left handle dragged further left: the lines keep their breaks, the box snaps back,
    // and both items are recorded.
    qx::pdfcore::IntRect box = boxOnScreen(program, tool);
    const QPoint leftHandle(box.x0, (box.y0 + box.y1) / 2);
    program.MoveMouse(leftHandle);
    ASSERT_EQ(tool->BoxHandle(), 2);
    program.Drag(leftHandle, QPoint(leftHandle.x() - 15, leftHandle.y()));
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(edit->GetPlateRect().x0, plate.x0, 0.01);
    EXPECT_EQ(resizeItemsOfLastStep(program), 2);

    // Shift+Up moves the box 10 points up, never past the page's top edge (400).
    const qx::pdfcore::Rect before = tool->Paragraphs()[0].currentRect;
    // Rounding down gives the number of full moves that still fit below the edge. With the top at
    // 312, for example, 88 / 10 gives 8 steps and the top ends at 392; a ninth would reach 402.
    const int steps = int((400 - before.y1) / 10);
    ASSERT_GT(steps, 3);
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(program.PageWindow(), Qt::Key_Up, Qt::ShiftModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(tool->Paragraphs()[0].currentRect.y1, before.y1 + 10 * steps, 0.5);
    // One press more than fits must have no effect at all: the box stays where it was and is not
    // pushed up to the edge by the remaining distance.
    QTest::keyClick(program.PageWindow(), Qt::Key_Up, Qt::ShiftModifier);
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(tool->Paragraphs()[0].currentRect.y1, before.y1 + 10 * steps, 0.5)
        << "past the edge";

    // No typing: the moved box alone rewrites the paragraph.
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    // The write-back group is called "Typing" even when a moved box is the only reason for it.
    EXPECT_EQ(
        qx::test::nextUndoStepName(program.Host(), document(program)), QStringLiteral("Typing"));
    IPDE_PEDocument* doc = document(program);
    qx::pdfcore::PageObjectList* list =
        qx::contentedit::PageObjectsOf(program.Host(), doc, doc->GetPage(0));
    ASSERT_GT(list->count(), 0);
    // The first baseline was at 300, so the bound is a height 8 above it, raised by the distance
    // moved, less 1 for tolerance. With 8 steps the objects must reach above 387.
    EXPECT_GT(list->bounds().y1, 308 + 10 * steps - 1) << "the text moved up with its box";
    ExpectCleanFile(qx::test::SaveCopy(program, QStringLiteral("moved.pdf")));
}

// Builds a chain of two linked boxes by hand and widens each in turn. The two must behave
// differently: the plate of the last box runs down to the page's bottom, while the first keeps its
// own bottom so that it does not reach over the second.
TEST(ProgramContentBoxes, OnlyTheLastBoxOfAChainKeepsItsBottomAtThePagesBottom)
{
    ProgramFixture program;
    const QString path = writePdf(
        program, TextLine(40, 300, 12, "First box text") + TextLine(40, 200, 12, "Second box"));
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    IPDE_PEDocument* doc = document(program);
    qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
    const qx::pdfcore::Object dict = qx::pdfcore::pageDictionary(pdf, 0);
    // Each rectangle encloses one line, from 5 units below its baseline to 12 above. The same
    // values go into the box list and into the links, so that the two entries agree.
    const qx::pdfcore::Rect first {38, 295, 140, 312};
    const qx::pdfcore::Rect second {38, 195, 140, 212};
    qx::contentedit::WriteParaInfoRects(pdf, dict, {first, second});
    // The outer list holds one chain with two members. No object is given for them, just a null
    // pointer and -1, so the rectangle is what ties a member to its box.
    qx::contentedit::WriteParaLinks(pdf, dict, {{{nullptr, -1, first}, {nullptr, -1, second}}});
    // Paragraphs already held for this page would know nothing of the link. Dropping them makes
    // the next lookup use the entries just written; without this the click could open a single
    // box.
    GetContentEditModule(program.Host())->m_paraStore->RemovePageParagraphs(doc, doc->GetPage(0));

    program.Click(program.ClientPoint(0, 45, 303));
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_EditCombiation* chain = tool->RichEdit()->GetCombination();
    ASSERT_EQ(chain->CountEdits(), 2);
    // Edits and paragraphs run in parallel: index i of the chain and index i of Paragraphs() mean
    // the same box in the loop and the checks below.
    ASSERT_EQ(tool->Paragraphs().size(), 2u);
    // The right handle of each box dragged 30 pixels to the right.
    for (int i = 0; i < 2; ++i) {
        // Taken inside the loop, because the first drag may already have changed the layout of the
        // chain.
        const qx::pdfcore::IntRect box = boxOnScreen(program, tool, i);
        const QPoint right(box.x1 - 1, (box.y0 + box.y1) / 2);
        program.MoveMouse(right);
        ASSERT_EQ(tool->BoxHandle(), 6) << i;
        program.Drag(right, right + QPoint(30, 0));
        ProgramFixture::ProcessEvents();
        EXPECT_EQ(resizeItemsOfLastStep(program), 2) << i;
    }
    // The first box started with its bottom at 195, so a value above 150 shows that it was not
    // extended to 0 like the last one.
    EXPECT_GT(chain->GetEdit(0)->GetPlateRect().y0, 150) << "the first box keeps its bottom";
    EXPECT_NEAR(chain->GetEdit(1)->GetPlateRect().y0, 0, 0.01) << "the last reaches the bottom";
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    ExpectCleanFile(qx::test::SaveCopy(program, QStringLiteral("chain.pdf")));
}

}  // namespace

namespace {

// Five filled squares side by side, each its own grey.
std::string squares()
{
    std::string s;
    for (int i = 0; i < 5; ++i)
        s += std::to_string(0.1 * (i + 1)) + " g " + std::to_string(40 + 60 * i) +
            " 200 50 50 re f\n";
    return s;
}

// The greys of the page's objects in list order, as tenths.
std::vector<int> greys(qx::pdfcore::PageObjectList* list)
{
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(int(std::lround(list->at(i)->color.fill.components.at(0) * 10)));
    return out;
}

// Drives the undo items directly, without the edit tool. Expected orders are written as grey
// labels, so a wrong place shows up as well as a missing object.
TEST(ProgramContentUndoItems, DeletedObjectsComeBackInPlaceAndRestackingIsUndone)
{
    ProgramFixture program;
    const QString path = writePdf(program, squares());
    ASSERT_TRUE(program.Start({path}));
    IPDE_PEDocument* doc = document(program);
    IPDE_PEPage* page = doc->GetPage(0);
    IPDE_Undo* undo = GetUndoInterface(program.Host());
    qx::pdfcore::PageObjectList* list = qx::contentedit::PageObjectsOf(program.Host(), doc, page);
    ASSERT_EQ(greys(list), (std::vector<int> {1, 2, 3, 4, 5}));

    // Three objects deleted (given out of order): undo puts each back at its place.
    const std::vector<int> at {3, 0, 2};
    CFX_PageObjectCopies copies;
    // The copies must be made before the item runs, while the indexes still point at these
    // objects, and in the same order as the indexes.
    for (int i : at)
        copies.push_back(list->at(i)->clone());
    auto* deleted = new CFX_TCUndoItem(
        nullptr, CFX_TCUndoItem::kDelete, &at, nullptr, &copies, nullptr, page, doc);
    QString name = QStringLiteral("x");
    // The item has no name of its own, not even the one passed in; the name shown for the step
    // comes from the group it is put in.
    EXPECT_TRUE(deleted->GetName(name).isEmpty());
    // The first Redo carries out the deletion. The item goes on the stack afterwards, as a step
    // that is already done.
    deleted->Redo();
    EXPECT_EQ(greys(list), (std::vector<int> {2, 5}));
    const QByteArray shortContent = contentBytes(program);
    undo->BeginGroup(doc, QStringLiteral("DeletePageObjs"), 1);
    undo->AddItem(doc, deleted, kUndoDocumentStack);
    undo->EndGroup(doc, kUndoDocumentStack);
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("DeletePageObjs"));
    undo->Undo(doc);
    EXPECT_EQ(greys(list), (std::vector<int> {1, 2, 3, 4, 5}));
    EXPECT_NE(contentBytes(program), shortContent) << "the content follows the list";
    const qx::pdfcore::PageObject* first = list->at(0);
    undo->Redo(doc);
    EXPECT_EQ(greys(list), (std::vector<int> {2, 5}));
    // Each square is drawn with one "re" operator, so the count equals the number of squares left
    // in the content.
    EXPECT_EQ(contentBytes(program).count(" re"), 2);
    undo->Undo(doc);
    EXPECT_EQ(greys(list), (std::vector<int> {1, 2, 3, 4, 5}));
    EXPECT_NE(list->at(0), first) << "a second undo inserts fresh copies";
    ExpectCleanFile(qx::test::SaveCopy(program, QStringLiteral("squares.pdf")));

    // Bring to front of the first and the third (the first below the other): to 3 and 4.
    const std::vector<int> from {2, 0};
    // Both lists are read in pairs: index 2 (grey 3) goes to 4 and index 0 (grey 1) goes to 3. The
    // others close up as 2, 4, 5, which gives 2, 4, 5, 1, 3.
    const std::vector<int> to {4, 3};
    auto* front = new CFX_TCUndoItem(
        nullptr, CFX_TCUndoItem::kBringToFront, &from, &to, nullptr, nullptr, page, doc);
    front->Redo();
    EXPECT_EQ(greys(list), (std::vector<int> {2, 4, 5, 1, 3}));
    front->Undo();
    EXPECT_EQ(greys(list), (std::vector<int> {1, 2, 3, 4, 5}));
    front->Redo();
    EXPECT_EQ(greys(list), (std::vector<int> {2, 4, 5, 1, 3}));
    // This item was never added to an undo stack, so the test has to release it; the deletion item
    // above was handed over with AddItem.
    front->Release();
}

// The greys of a page's objects as its written content reads back.
std::vector<int> writtenGreys(IPDE_PEDocument* doc, int page)
{
    qx::pdfcore::PageObjectList read = qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), page);
    return greys(&read);
}

TEST(ProgramContentUndoItems, ItemsOfAPageNoViewShowsChangeItsListAndItsContent)
{
    // Page 1 of three changes while the document has no current view, as when the view that
    // showed it has closed.
    ProgramFixture program;
    const QString path = qx::test::WriteTextPdf(program,
        {squares(), TextLine(40, 300, 12, "Two"), TextLine(40, 300, 12, "Three")},
        QStringLiteral("three.pdf"));
    ASSERT_TRUE(program.Start({path}));
    IPDE_PEDocument* doc = document(program);
    IPDE_PEPage* page = doc->GetPage(0);
    IPDE_Undo* undo = GetUndoInterface(program.Host());
    // Fetched while a view still exists and read after it is gone, so the items must find and
    // change this same list without a view.
    qx::pdfcore::PageObjectList* list = qx::contentedit::PageObjectsOf(program.Host(), doc, page);
    ASSERT_EQ(greys(list), (std::vector<int> {1, 2, 3, 4, 5}));
    // Going to the third page first takes the changed page out of sight; only then is the current
    // view cleared.
    program.ActiveView()->GetDocView()->GoToPage(2);
    qx::view::SetActiveDocView(doc, nullptr);
    ASSERT_EQ(doc->GetCurrentDocView(), nullptr);

    const std::vector<int> at {3, 0, 2};
    CFX_PageObjectCopies copies;
    for (int i : at)
        copies.push_back(list->at(i)->clone());
    auto* deleted = new CFX_TCUndoItem(
        nullptr, CFX_TCUndoItem::kDelete, &at, nullptr, &copies, nullptr, page, doc);
    deleted->Redo();
    EXPECT_EQ(greys(list), (std::vector<int> {2, 5}));
    // List and content are checked separately here, since without a view nothing but the item
    // itself can bring the change into the content.
    EXPECT_EQ(writtenGreys(doc, 0), (std::vector<int> {2, 5}));
    undo->BeginGroup(doc, QStringLiteral("DeletePageObjs"), 1);
    undo->AddItem(doc, deleted, kUndoDocumentStack);
    undo->EndGroup(doc, kUndoDocumentStack);
    undo->Undo(doc);
    EXPECT_EQ(greys(list), (std::vector<int> {1, 2, 3, 4, 5}));
    EXPECT_EQ(writtenGreys(doc, 0), (std::vector<int> {1, 2, 3, 4, 5}));
    undo->Redo(doc);
    EXPECT_EQ(writtenGreys(doc, 0), (std::vector<int> {2, 5}));
    undo->Undo(doc);
    EXPECT_EQ(writtenGreys(doc, 0), (std::vector<int> {1, 2, 3, 4, 5}));

    const std::vector<int> from {2, 0};
    const std::vector<int> to {4, 3};
    auto* front = new CFX_TCUndoItem(
        nullptr, CFX_TCUndoItem::kBringToFront, &from, &to, nullptr, nullptr, page, doc);
    front->Redo();
    EXPECT_EQ(greys(list), (std::vector<int> {2, 4, 5, 1, 3}));
    // Content is painted in sequence, so the order read back is also the stacking order: grey 3,
    // moved to the front, comes last.
    EXPECT_EQ(writtenGreys(doc, 0), (std::vector<int> {2, 4, 5, 1, 3}));
    undo->BeginGroup(doc, QStringLiteral("SetBackgroundPageObjects"), 1);
    undo->AddItem(doc, front, kUndoDocumentStack);
    undo->EndGroup(doc, kUndoDocumentStack);
    undo->Undo(doc);
    EXPECT_EQ(greys(list), (std::vector<int> {1, 2, 3, 4, 5}));
    EXPECT_EQ(writtenGreys(doc, 0), (std::vector<int> {1, 2, 3, 4, 5}));
    undo->Redo(doc);
    EXPECT_EQ(writtenGreys(doc, 0), (std::vector<int> {2, 4, 5, 1, 3}));
    ExpectCleanFile(qx::test::SaveCopy(program, QStringLiteral("restacked.pdf")));
}

// Undo is called while the paragraph that the step would change is open. The edit has to end
// before the step puts other objects in its place, and the redo afterwards must still find the new
// text.
TEST(ProgramContentUndoItems, UndoOfTheWriteBackWithTheParagraphOpenEndsTheEditFirst)
{
    ProgramFixture program;
    const QString path = writePdf(program, kParagraph);
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    program.Click(program.ClientPoint(0, 60, 290));
    ASSERT_TRUE(tool->m_bStartEditing);
    tool->RichEdit()->GetFocusedEdit()->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Fresh "));
    program.Click(program.ClientPoint(0, 300, 60));
    // Makes sure that the write-back took place; without it there would be no step for the undo
    // below to meet.
    ASSERT_TRUE(pageText(program, QStringLiteral("a.pdf")).startsWith(QStringLiteral("Fresh")));

    // Open again without typing: the next undo step is the write-back.
    program.Click(program.ClientPoint(0, 60, 290));
    ASSERT_TRUE(tool->m_bStartEditing);
    // Nothing was typed since the paragraph was opened, so there is no typing step to take first
    // and the command reaches the committed change directly.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_FALSE(tool->m_bStartEditing) << "the edit of that paragraph ended first";
    EXPECT_EQ(pageText(program, QStringLiteral("b.pdf")), qx::test::PdfText(path));
    program.MainFrame()->OnCommand(kCmdEditRedo);
    EXPECT_TRUE(pageText(program, QStringLiteral("c.pdf")).startsWith(QStringLiteral("Fresh")));
}

}  // namespace

namespace {

// Empties two linked boxes in one edit. Paragraph records, text and the link in the page
// dictionary have to disappear together, come back with one undo and go again with redo.
TEST(ProgramContentWriteBack, EmptyingAWholeChainRemovesItsParagraphsAndUnlinksThem)
{
    ProgramFixture program;
    const QString path =
        writePdf(program, TextLine(40, 300, 12, "First box") + TextLine(40, 200, 12, "Second box"));
    CPDE_CE_EditToolHandler* tool = startEditTool(program, path);
    ASSERT_NE(tool, nullptr);
    IPDE_PEDocument* doc = document(program);
    IPDE_PEPage* page = doc->GetPage(0);
    qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
    const qx::pdfcore::Object dict = qx::pdfcore::pageDictionary(pdf, 0);
    const qx::pdfcore::Rect first {38, 295, 120, 312};
    const qx::pdfcore::Rect second {38, 195, 120, 212};
    qx::contentedit::WriteParaInfoRects(pdf, dict, {first, second});
    qx::contentedit::WriteParaLinks(pdf, dict, {{{nullptr, -1, first}, {nullptr, -1, second}}});
    CPDE_CE_ParaStructStore* store = GetContentEditModule(program.Host())->m_paraStore;
    store->RemovePageParagraphs(doc, page);
    // Confirms that the paragraphs were built again from the two written rectangles before the
    // edit starts.
    ASSERT_EQ(store->GetPageParagraphs(doc, page)->size(), 2u);

    program.Click(program.ClientPoint(0, 45, 303));
    ASSERT_TRUE(tool->m_bStartEditing);
    ASSERT_EQ(tool->RichEdit()->GetCombination()->CountEdits(), 2);
    IFX_EditCombiation* chain = tool->RichEdit()->GetCombination();
    // The click opened the first box, so focus and caret are moved to the end of the second. From
    // there deleting backwards can run through the entire chain.
    chain->SetFocusEdit(1, chain->GetEdit(1)->GetTotalWords());
    // The texts have 10 and 9 characters. 25 key presses cover these 19 and the passage from the
    // second box into the first, with some to spare that must do nothing.
    for (int i = 0; i < 25; ++i)
        program.Key(Qt::Key_Backspace);
    EXPECT_TRUE(chain->GetEdit(0)->GetText().trimmed().isEmpty());
    EXPECT_TRUE(chain->GetEdit(1)->GetText().trimmed().isEmpty());
    program.Click(program.ClientPoint(0, 300, 60));
    ASSERT_FALSE(tool->m_bStartEditing);
    EXPECT_TRUE(store->GetPageParagraphs(doc, page)->empty());
    // The links are read from the page dictionary and not from the store, so this checks what
    // would be saved in the file.
    CPDE_CE_ParaLinks links;
    qx::contentedit::ReadParaLinks(dict, links);
    EXPECT_TRUE(links.empty());
    EXPECT_TRUE(pageText(program, QStringLiteral("empty.pdf")).isEmpty());

    // One undo: both paragraphs, their text and their link are back.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_EQ(
        pageText(program, QStringLiteral("back.pdf")), QStringLiteral("First box Second box"));
    EXPECT_EQ(store->GetPageParagraphs(doc, page)->size(), 2u);
    // The variable is used a second time, so it is cleared to make the count below cover just this
    // reading.
    links.clear();
    qx::contentedit::ReadParaLinks(dict, links);
    // One chain with two members is expected; two chains of one box each would mean that the
    // paragraphs returned without their connection.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.front().size(), 2u);
    program.MainFrame()->OnCommand(kCmdEditRedo);
    EXPECT_TRUE(store->GetPageParagraphs(doc, page)->empty());
}

}  // namespace
