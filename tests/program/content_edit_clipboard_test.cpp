// The edited text and the application's edit commands in the running program: Copy, Cut, Paste
// and Delete of the Edit menu act on the text of the open content edit, the right button opens
// its context menu; "Add Text" places new text on an empty place of the page.
#include "content_edit_session.h"

#include "contentedit/ce_para_rich_edit.h"
#include "editing/format_tools.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "richtext/edit.h"
#include "richtext/edit_combination.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view_commands.h"
#include "widgets/spell_check.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

namespace {

using namespace qx::test;

// Drives the running program with clicks, keys and menu commands on a page of two text lines and
// checks the open edit, the clipboard, the stored paragraphs and the saved file. A click at about
// (41, 304) hits the start of the first line and opens it; a click on an empty place ends the
// edit, which has to happen before the page or a saved copy is read. The Add Text tests also
// follow the current tool, and tell a new paragraph from the page's own text by its record having
// no page objects.
const std::string kParagraph = TextLine(40, 300, 12, "Body line one of the text") +
    TextLine(40, 286, 12, "Body line two of the text");

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

// The steps work on one text and depend on their order: the paste puts four characters before
// "Body", the cut takes three of them, and the last deletion takes the remaining space together
// with "Body ".
TEST(ProgramContentEditClipboard, EditMenuCommandsActOnTheEditedText)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, {kParagraph}), EditTool);
    ASSERT_NE(module, nullptr);
    CPDE_CE_EditToolHandler* tool = module->m_editTool;
    CMainFrame* frame = program.MainFrame();
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    IPDE_PEDocument* doc = ActiveDocument(program);
    EXPECT_EQ(doc->GetSelectionHandlerName(), QByteArray("Edit Touchup"));
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();
    // The click left the caret near the place it hit; the checks below read the start of the text,
    // so the paste has to go in at position 0.
    edit->SetCaret(0);

    // Paste inserts the clipboard's text at the caret as one undo step.
    const QString nbsp = QStringLiteral("x") + QChar(0x00A0) + QStringLiteral("y ");
    QGuiApplication::clipboard()->setText(nbsp);
    ASSERT_TRUE(frame->IsCommandEnabled(qx::view::kCmdPaste));
    frame->OnCommand(qx::view::kCmdPaste);
    ASSERT_TRUE(edit->GetText().startsWith(nbsp + QStringLiteral("Body")))
        << edit->GetText().toStdString();
    // A single undo has to remove all four pasted characters, or the text would not start with
    // "Body" again.
    frame->OnCommand(kCmdEditUndo);
    EXPECT_TRUE(edit->GetText().startsWith(QStringLiteral("Body")));
    // The redo brings the pasted characters back, because the steps below count their positions
    // from them.
    frame->OnCommand(kCmdEditRedo);
    ASSERT_TRUE(edit->GetText().startsWith(nbsp));

    // Copy puts a plain space for the no-break space, Cut keeps it; no selection copies nothing.
    struct Step {
        int command;
        bool select;
        QString clipboard;
        QString textStart;
    } const steps[] = {
        {qx::view::kCmdCopy, true, QStringLiteral("x y"), nbsp},
        {qx::view::kCmdCut, true, nbsp.left(3), QStringLiteral(" Body")},
        {qx::view::kCmdCopy, false, QString(), QStringLiteral(" Body")},
    };
    for (const Step& s : steps) {
        // The clipboard is filled anew before each command, so a match comes from that step. The
        // copy without a selection expects an empty string, which means that "old" does not
        // survive it either.
        QGuiApplication::clipboard()->setText(QStringLiteral("old"));
        // (0, 3) takes "x", the no-break space and "y" and leaves the plain space after them; (-1,
        // -1) stands for no selection.
        edit->SetSel(s.select ? 0 : -1, s.select ? 3 : -1);
        // This also holds for the row without a selection: Copy stays enabled there.
        ASSERT_TRUE(frame->IsCommandEnabled(s.command)) << s.command;
        frame->OnCommand(s.command);
        EXPECT_EQ(clipboardText(), s.clipboard) << s.command;
        EXPECT_TRUE(edit->GetText().startsWith(s.textStart)) << s.command;
    }
    // Delete removes the selection.
    edit->SetSel(0, 6);
    // The selection (0, 6) covers the space left by the cut, the four letters of "Body" and the
    // space after it, so "line one" comes to the front. This command goes through the active view,
    // not the main frame.
    program.ActiveView()->ExecuteCommand(qx::view::kCmdDelete);
    EXPECT_TRUE(edit->GetText().startsWith(QStringLiteral("line one")))
        << edit->GetText().toStdString();

    // The edit ends with the pasted and cut text written into the page.
    program.Click(program.ClientPoint(0, 300, 60));
    EXPECT_FALSE(tool->m_bStartEditing);
    const QString saved = SaveCopy(program, QStringLiteral("edited.pdf"));
    EXPECT_TRUE(PdfText(saved).startsWith(QStringLiteral("line one")))
        << PdfText(saved).toStdString();
    ExpectCleanFile(saved);
    // Without a content edit the commands are not the tool's.
    EXPECT_FALSE(tool->CanCopy(doc, nullptr));
    EXPECT_FALSE(tool->CanPaste(doc));
    // Unlike the two answers above, this one is true with no edit open.
    EXPECT_TRUE(tool->CanDeselectAll(doc, nullptr));
}

// The menu's entries depend on the undo state, so the plain list is captured before anything is
// typed. That list then serves as the expected tail of the longer menu.
TEST(ProgramContentEditClipboard, ContextMenuOffersSuggestionsUndoAndTheClipboardCommands)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, {kParagraph}), EditTool);
    ASSERT_NE(module, nullptr);
    CPDE_CE_EditToolHandler* tool = module->m_editTool;
    const QPoint inText = program.ClientPoint(0, 41, 304);
    program.Click(inText);
    ASSERT_TRUE(tool->m_bStartEditing);
    IFX_Edit* edit = tool->RichEdit()->GetFocusedEdit();

    // No undo or redo step yet: the menu starts with Cut; nothing is selected.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    // Called with an action alone, CaptureMenu returns the entries and chooses none; given an
    // entry's text as well, it chooses that entry.
    QStringList items = program.CaptureMenu([&] { program.Click(inText, Qt::RightButton); });
    const QStringList plain = {QStringLiteral("Cu&t"), QStringLiteral("&Copy"),
        QStringLiteral("P&aste"), QStringLiteral("&Delete"), QStringLiteral("&Select All")};
    EXPECT_EQ(items, plain);
    EXPECT_TRUE(tool->m_bStartEditing) << "a dismissed menu changes nothing";

    // "Select All" from the menu, then "Copy".
    program.CaptureMenu(
        [&] { program.Click(inText, Qt::RightButton); }, QStringLiteral("&Select All"));
    EXPECT_TRUE(tool->RichEdit()->HasSelection());
    program.CaptureMenu([&] { program.Click(inText, Qt::RightButton); }, QStringLiteral("&Copy"));
    // Copy was chosen from a second right click inside the selected text, so this also shows that
    // the right click kept the selection.
    EXPECT_TRUE(clipboardText().startsWith(QStringLiteral("Body line one")));

    // A misspelt word: at most five suggestions first, then Undo; a suggestion replaces it.
    edit->SetCaret(0);
    // The trailing space closes the word; without it the typed letters would run into "Body".
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Helo "));
    ProgramFixture::ProcessEvents();
    tool->RichEdit()->GetSpellCheck()->CheckWord("loads");  // the first question loads them
    // The checks below need suggestions. Without the dictionary file the test stops here as
    // skipped, after the menu and clipboard checks above have run.
    if (!QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic")))
        GTEST_SKIP() << "no dictionary";
    const QPoint onWord = program.ClientPoint(0, 44, 304);
    items = program.CaptureMenu([&] { program.Click(onWord, Qt::RightButton); });
    const int undoAt = int(items.indexOf(QStringLiteral("Undo")));
    // The position of Undo is the number of entries ahead of it: 0 would mean no suggestion, and
    // -1 that Undo is missing. Both fail here, before the first entry is taken as a suggestion.
    ASSERT_GT(undoAt, 0) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_LE(undoAt, 5);
    // The five plain entries follow Undo directly; there is no Redo between them, as nothing has
    // been undone.
    EXPECT_EQ(items.mid(undoAt + 1, 5), plain.mid(0, 4) << QStringLiteral("&Select All"));
    const QString suggestion = items.front();
    // The first capture chose nothing, so the menu is opened again to pick the suggestion by its
    // text.
    program.CaptureMenu([&] { program.Click(onWord, Qt::RightButton); }, suggestion);
    EXPECT_TRUE(edit->GetText().startsWith(suggestion + QStringLiteral(" Body")))
        << edit->GetText().toStdString();
    // Undo takes the replacement back.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_TRUE(edit->GetText().startsWith(QStringLiteral("Helo")))
        << edit->GetText().toStdString();
}

TEST(ProgramContentEditClipboard, RightClickOnAnImageWhileEditingGivesTheImageMenu)
{
    ProgramFixture program;
    // The matrix stretches the unit square to 60 by 40 points with its lower left corner at (200,
    // 100), so the right click at (230, 120) hits its centre. Two by two grey samples of 8 bits
    // take the four data bytes.
    const std::string image =
        "q 60 0 0 40 200 100 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x10\x80\xC0\xF0 EI Q\n";
    CPDE_CE_Module* module =
        StartWithTool(program, WriteTextPdf(program, {kParagraph + image}), EditTool);
    ASSERT_NE(module, nullptr);
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(module->m_editTool->m_bStartEditing);
    const QStringList items = program.CaptureMenu(
        [&] { program.Click(program.ClientPoint(0, 230, 120), Qt::RightButton); });
    EXPECT_TRUE(items.contains(QStringLiteral("Flip &Horizontal")))
        << items.join('|').toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("Undo")));
}

// ---- Add Text

int paragraphCount(CPDE_CE_Module* module, IPDE_PEDocument* doc)
{
    // A page with no stored list counts as 0; records without page objects are included in the
    // size.
    CPDE_CE_ParaList* list = module->m_paraStore->FindPageParagraphs(doc, doc->GetPage(0));
    return list ? int(list->size()) : 0;
}

TEST(ProgramContentEditAddText, NewTextOnAnEmptyPlaceWithTheToolbarSizeThenTheFormerToolIsBack)
{
    ProgramFixture program;
    const QString path = WriteTextPdf(program, {kParagraph});
    ASSERT_TRUE(program.Start({path}));
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    ASSERT_NE(module, nullptr);
    // Taken before the switch, so that the end of the test can compare the tool that comes back
    // with it.
    IPDE_Tool* former = program.Host()->GetCurrentTool();
    // "Add Text" from the task pane remembers the former tool.
    CPDE_CE_ButtonData data {program.Host(), module->m_addTextTool};
    qx::contentedit::ExecuteSwitchTool(&data);
    CPDE_CE_AddTextToolHandler* tool = module->m_addTextTool;
    ASSERT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(tool));
    IPDE_PEDocument* doc = ActiveDocument(program);
    EXPECT_EQ(doc->GetSelectionHandlerName(), QByteArray("Add Text"));
    IPDE_FormatTools* format = GetFormatTools(program.Host());
    ASSERT_NE(format, nullptr);
    // The size is set before the click that opens the new text; the text written to the page is
    // expected to have it.
    format->SetFontSize(18);

    // A click on an empty place: exactly one new paragraph, 1 point wide, 14 tall, stored.
    program.Click(program.ClientPoint(0, 60, 150));
    ASSERT_TRUE(tool->m_bStartEditing);
    EXPECT_TRUE(tool->m_objectStarted);
    CPDE_CE_ParaList* list = module->m_paraStore->FindPageParagraphs(doc, doc->GetPage(0));
    ASSERT_NE(list, nullptr);
    // Counting the records without objects leaves out the page's own paragraph. The new box is 14
    // high although the toolbar's size is 18.
    int newOnes = 0;
    for (const CPDE_CE_ParaRecord& r : *list) {
        if (r.objects.empty()) {
            ++newOnes;
            EXPECT_NEAR(r.rect.x1 - r.rect.x0, 1, 0.01);
            EXPECT_NEAR(r.rect.y1 - r.rect.y0, 14, 0.01);
        }
    }
    EXPECT_EQ(newOnes, 1);
    const qx::pdfcore::Object dict = qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0);
    // The entry is in the page dictionary while the edit is open, which gives the search of the
    // saved bytes at the end its meaning.
    EXPECT_TRUE(dict.contains("xmlParaInfo"));

    QTest::keyClicks(program.PageWindow(), QStringLiteral("Note 1"));
    ProgramFixture::ProcessEvents();
    // A click outside ends the edit: the text is on the page, the former tool is back.
    program.Click(program.ClientPoint(0, 300, 30));
    EXPECT_FALSE(tool->m_bStartEditing);
    EXPECT_EQ(program.Host()->GetCurrentTool(), former);
    qx::pdfcore::PageObjectList objects = qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 0);
    // The size shown is the font size times the matrix's horizontal scale, so 18 with scale 1 and
    // 1 with scale 18 both count.
    bool sized = false;
    for (const auto& object : objects.objects())
        if (object->type() == qx::pdfcore::PageObjectType::Text &&
            std::abs(static_cast<const qx::pdfcore::TextObject&>(*object).text.fontSize *
                    static_cast<const qx::pdfcore::TextObject&>(*object).textMatrix.a -
                18) < 0.01)
            sized = true;
    EXPECT_TRUE(sized) << "the new text takes the toolbar's size";

    // Save writes the new text and no paragraph streams.
    program.MainFrame()->OnCommand(kCmdFileSave);
    ProgramFixture::ProcessEvents();
    // Save writes to the file that was opened, so the same path is read back here.
    EXPECT_TRUE(PdfText(path).contains(QStringLiteral("Note 1"))) << PdfText(path).toStdString();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_FALSE(saved.readAll().contains("xmlParaInfo"));
    ExpectCleanFile(path);
}

// A record counts as new while it has no page objects: empty() adds 1 or 0 to the sum. With no
// stored list the count is 0.
int newParagraphCount(CPDE_CE_Module* module, IPDE_PEDocument* doc)
{
    int count = 0;
    if (CPDE_CE_ParaList* list = module->m_paraStore->FindPageParagraphs(doc, doc->GetPage(0)))
        for (const CPDE_CE_ParaRecord& r : *list)
            count += r.objects.empty();
    return count;
}

// Goes through the tool twice with the same button data, to show that nothing left from the first
// round ends the second one early.
TEST(ProgramContentEditAddText, ChosenAgainAfterTheFormerToolIsBackTheFirstClickMakesNewText)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start({WriteTextPdf(program, {kParagraph})}));
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    ASSERT_NE(module, nullptr);
    IPDE_PEDocument* doc = ActiveDocument(program);
    CPDE_CE_AddTextToolHandler* tool = module->m_addTextTool;
    IPDE_Tool* former = program.Host()->GetToolByName(QByteArrayLiteral("Select Text"));
    ASSERT_NE(former, nullptr);
    program.Host()->SetCurrentTool(former, 1, 0);
    ProgramFixture::ProcessEvents();
    CPDE_CE_ButtonData data {program.Host(), tool};
    qx::contentedit::ExecuteSwitchTool(&data);
    // The switch stores the tool to go back to; once that tool is current again, the pointer has
    // to be null, as checked below.
    ASSERT_EQ(tool->m_returnTool, former);

    program.Click(program.ClientPoint(0, 60, 150));
    ASSERT_TRUE(tool->m_bStartEditing);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Note 1"));
    ProgramFixture::ProcessEvents();
    // The press outside commits and brings the former tool back; its release goes to that tool.
    program.Click(program.ClientPoint(0, 300, 30));
    EXPECT_FALSE(tool->m_bStartEditing);
    EXPECT_EQ(program.Host()->GetCurrentTool(), former);
    EXPECT_EQ(tool->m_returnTool, nullptr);
    // With no new record left after the first round, the count of 1 further down belongs to the
    // second click alone.
    EXPECT_EQ(newParagraphCount(module, doc), 0);

    // Chosen again, the first click on an empty place opens new text and keeps the tool.
    qx::contentedit::ExecuteSwitchTool(&data);
    ASSERT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(tool));
    // This point lies 50 points below the first note; a click on that note would meet existing
    // text, not an empty place.
    program.Click(program.ClientPoint(0, 60, 100));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(tool));
    EXPECT_TRUE(tool->m_bStartEditing);
    EXPECT_EQ(newParagraphCount(module, doc), 1);
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Note 2"));
    program.Click(program.ClientPoint(0, 300, 30));
    EXPECT_EQ(program.Host()->GetCurrentTool(), former);
    const QString text = PdfText(SaveCopy(program, QStringLiteral("notes.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Note 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Note 2"))) << text.toStdString();
}

// Whether the page window shows frame grey on the outline of the page rectangle grown by 1 to 3
// pixels.
bool frameGreyAround(ProgramFixture& program, const qx::pdfcore::Rect& rect)
{
    IPDE_PageView* pv = ActiveDocument(program)->GetCurrentDocView()->GetPageView(0);
    qx::pdfcore::IntRect d;
    if (!pv || !pv->PageRectToDevice(rect, &d))
        return false;
    // In this format pixel() reports full alpha, as qRgb does, so the colours can be compared as
    // whole values.
    const QImage shown =
        program.PageWindow()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inner(QPoint(d.x0, d.y0), QPoint(d.x1, d.y1));
    const QRect outer = inner.adjusted(-3, -3, 3, 3);
    for (int y = outer.top(); y <= outer.bottom(); ++y) {
        for (int x = outer.left(); x <= outer.right(); ++x) {
            // For a box of ordinary size, pixels more than two inside its edge are passed over, so
            // grey within the text does not count. Points outside the grabbed image are skipped
            // because pixel() needs valid coordinates.
            if (inner.adjusted(2, 2, -2, -2).contains(x, y) || !shown.rect().contains(x, y))
                continue;
            // One exact match is enough, so a frame that is partly covered still counts.
            if (shown.pixel(x, y) == qRgb(0xCA, 0xCA, 0xCA))
                return true;
        }
    }
    return false;
}

TEST(ProgramContentEditAddText, TheNewOnePointParagraphGetsNoFrameFromTheEditTool)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, {kParagraph}), EditTool);
    ASSERT_NE(module, nullptr);
    IPDE_PEDocument* doc = ActiveDocument(program);
    // The record a click of the add-text tool stores; finishing an edit left empty drops it, so
    // the edit tool meets it only as stored.
    CPDE_CE_ParaRecord record;
    // The rectangle comes from the add-text tool's own function, so the stored record has the size
    // a real click would give it.
    record.rect = CPDE_CE_AddTextToolHandler::NewParagraphRect({200, 150});
    module->m_paraStore->AddParagraph(doc, doc->GetPage(0), record, true, true);
    // The record went straight into the store, so the window is asked to repaint, and the
    // rendering is awaited before the picture is taken.
    program.PageWindow()->update();
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();

    CPDE_CE_ParaList* list = module->m_paraStore->GetPageParagraphs(doc, doc->GetPage(0));
    ASSERT_NE(list, nullptr);
    const CPDE_CE_ParaRecord* added = nullptr;
    const CPDE_CE_ParaRecord* text = nullptr;
    // The conditional picks which pointer receives the record's address. Both point into the list,
    // so it must not change while they are in use.
    for (const CPDE_CE_ParaRecord& r : *list)
        (r.objects.empty() ? added : text) = &r;
    ASSERT_TRUE(added && text);
    EXPECT_NEAR(added->rect.x1 - added->rect.x0, 1, 0.01);
    // The frame around the text shows that the edit tool is painting frames at all; without it,
    // the missing one around the new paragraph would prove nothing.
    EXPECT_TRUE(frameGreyAround(program, text->rect));
    EXPECT_FALSE(frameGreyAround(program, added->rect));
}

TEST(ProgramContentEditAddText, AClickOnTextEditsIt)
{
    ProgramFixture program;
    CPDE_CE_Module* module =
        StartWithTool(program, WriteTextPdf(program, {kParagraph}), AddTextTool);
    ASSERT_NE(module, nullptr);
    IPDE_PEDocument* doc = ActiveDocument(program);
    CPDE_CE_AddTextToolHandler* tool = module->m_addTextTool;
    program.Click(program.ClientPoint(0, 41, 304));
    ASSERT_TRUE(tool->m_bStartEditing);
    const int paragraphs = paragraphCount(module, doc);
    EXPECT_TRUE(tool->RichEdit()->GetFocusedEdit()->GetText().startsWith(QStringLiteral("Body")));
    CPDE_CE_ParaList* list = module->m_paraStore->FindPageParagraphs(doc, doc->GetPage(0));
    ASSERT_NE(list, nullptr);
    for (const CPDE_CE_ParaRecord& r : *list)
        EXPECT_FALSE(r.objects.empty()) << "no new paragraph";
    // With an empty list the loop above would pass without checking a single record.
    EXPECT_GT(paragraphs, 0);
}

}  // namespace
