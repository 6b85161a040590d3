// Content edits kept safe across the program's document, save, page-organizer and application
// events, and paragraph-structure changes announced by other features, in the running program.
#include "content_edit_session.h"

#include "contentedit/ce_content_undo.h"
#include "contentedit/ce_page_object_commit.h"
#include "contentedit/ce_para_rich_edit.h"
#include "contentedit/ce_para_streams.h"
#include "editing/undo.h"
#include "host/handlers.h"
#include "host/print_mgr.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "richtext/edit.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "view/doc_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"

#include <QTest>

#include <functional>

namespace {

using namespace qx::test;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::Rect;
using qx::pdfcore::TextObject;
using qx::view::kCmdFullScreen;
using qx::view::kCmdReadMode;

// The baselines at 300 and 286 lie 14 points apart, close enough for two 12 point lines to form
// one paragraph. The line at 150 is 136 points lower and starts another.
const std::string kTwoParagraphs = TextLine(40, 300, 12, "First paragraph text") +
    TextLine(40, 286, 12, "goes on here") + TextLine(40, 150, 12, "Second paragraph");

// Builds page contents that differ only in their footer, "Page 1" onwards. The footer lets a test
// count the pages left in extracted text: "paragraph" has a small p, so a case-sensitive count of
// "Page " meets only the footers.
std::vector<std::string> pages(int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(kTwoParagraphs + TextLine(40, 40, 10, "Page " + std::to_string(i + 1)));
    return out;
}

// Looks up the list without asking for it to be built, so null is a normal result for a page that
// has no list. A test that needs one calls GetPageParagraphs first.
CPDE_CE_ParaList* paragraphs(CPDE_CE_Module* module, IPDE_PEDocument* doc, int page)
{
    return module->m_paraStore->FindPageParagraphs(doc, doc->GetPage(page));
}

// Either key is enough to count. A page passes as cleared only when both the rectangle entry and
// the link entry have left its dictionary in the open document.
bool hasStreams(IPDE_PEDocument* doc, int page)
{
    const qx::pdfcore::Object dict = qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), page);
    return dict.contains("xmlParaInfo") || dict.contains("xmlParaLinks");
}

// Opens a content edit of the first paragraph of the page shown.
bool openEdit(ProgramFixture& program, CPDE_CE_EditToolHandler* tool, int page)
{
    // The page has to be on screen and drawn before the click, since ClientPoint turns page
    // coordinates into a position in the window as it is scrolled now.
    if (IPDE_DocView* view = ActiveDocument(program)->GetCurrentDocView())
        view->GoToPage(page);
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    // The first line starts at x 40 on baseline 300, so (41, 304) falls just inside its first
    // letter, on whichever page is asked for.
    program.Click(program.ClientPoint(page, 41, 304));
    return tool->m_bStartEditing != 0;
}

// Needs an open edit, because it goes through the focused edit. The caret is moved to 0 first, as
// the opening click may have left it elsewhere; typing "Saved " then makes the text begin "Saved
// First".
void typeAtStart(ProgramFixture& program, CPDE_CE_EditToolHandler* tool, const QString& text)
{
    tool->RichEdit()->GetFocusedEdit()->SetCaret(0);
    QTest::keyClicks(program.PageWindow(), text);
    ProgramFixture::ProcessEvents();
}

TEST(ProgramContentEditEvents, SaveRemovesTheStreamsOfEveryPageAndEndsTheEdit)
{
    ProgramFixture program;
    const QString path = WriteTextPdf(program, pages(2));
    CPDE_CE_Module* module = StartWithTool(program, path, EditTool);
    ASSERT_NE(module, nullptr);
    IPDE_PEDocument* doc = ActiveDocument(program);
    // Page 2 holds a stored paragraph rectangle, page 1 the open edit.
    CPDE_CE_ParaRecord stored;
    stored.rect = {100, 100, 150, 120};
    // Page index 1 gets its streams from this direct call, not from an edit. The assertion after
    // it proves they exist, without which the later check that they are gone would pass on a page
    // that had none.
    module->m_paraStore->AddParagraph(doc, doc->GetPage(1), stored, true, true);
    ASSERT_TRUE(hasStreams(doc, 1));
    ASSERT_TRUE(openEdit(program, module->m_editTool, 0));
    typeAtStart(program, module->m_editTool, QStringLiteral("Saved "));

    // The save goes through the frame's command, as a menu choice would, so the document events
    // around saving are fired by the program itself.
    program.MainFrame()->OnCommand(kCmdFileSave);
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(module->m_editTool->m_bStartEditing);
    // Ending the edit must not drop the tool: its handler still owns the document's selection
    // after the save.
    EXPECT_EQ(doc->GetSelectionHandlerName(), QByteArray("Edit Touchup"));
    EXPECT_FALSE(hasStreams(doc, 0));
    EXPECT_FALSE(hasStreams(doc, 1));
    // The file on disk is checked apart from the document in memory. Removing the entries only
    // after writing would satisfy the two dictionary checks above and still leave the keys in the
    // file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("xmlParaInfo"));
    EXPECT_FALSE(bytes.contains("xmlParaLinks"));
    // The open edit was not just closed but written back before the file was made, so the typed
    // word stands in front of the old first word.
    EXPECT_TRUE(PdfText(path).startsWith(QStringLiteral("Saved First")))
        << PdfText(path).toStdString();
    ExpectCleanFile(path);
}

TEST(ProgramContentEditEvents, DeletingPagesEndsTheEditAndDropsTheirStructures)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, pages(6)), EditTool);
    ASSERT_NE(module, nullptr);
    IPDE_PEDocument* doc = ActiveDocument(program);
    std::vector<IPDE_PEPage*> before;
    for (int i = 0; i < 6; ++i) {
        // Pages are remembered by pointer because their numbers shift once some are deleted. After
        // the deletion the pointers of removed pages serve as keys to compare and look up, and are
        // not dereferenced.
        before.push_back(doc->GetPage(i));
        // Every page gets a paragraph list up front. A null look-up after the deletion therefore
        // means the list was dropped, not that it never existed.
        module->m_paraStore->GetPageParagraphs(doc, before.back());
    }
    ASSERT_TRUE(openEdit(program, module->m_editTool, 3));
    typeAtStart(program, module->m_editTool, QStringLiteral("Gone "));
    std::vector<IPDE_PEPage*> dropped;
    // The observer holds references to locals of this test. It is taken off again right after the
    // deletion, before later page drops could reach it and before those locals go.
    module->m_paraStore->SetPageDropObserver([&](IPDE_PEDocument* of, IPDE_PEPage* page) {
        if (of == doc)
            dropped.push_back(page);
    });

    // The arguments are a first index and a count, so indices 2, 3 and 4 go. The open edit is on
    // index 3, in the middle of the deleted run.
    ASSERT_TRUE(doc->DeletePages(2, 3));
    ProgramFixture::ProcessEvents();
    module->m_paraStore->SetPageDropObserver(nullptr);
    EXPECT_FALSE(module->m_editTool->m_bStartEditing);
    // The edit's write-back may drop page 4 first; the deleted pages go last first.
    ASSERT_GE(dropped.size(), 3u);
    // Only the tail is compared. If the write-back drops the edited page first, the sequence is 3,
    // 4, 3, 2 by index, and its last three entries are still 4, 3, 2.
    EXPECT_EQ(std::vector<IPDE_PEPage*>(dropped.end() - 3, dropped.end()),
        (std::vector<IPDE_PEPage*> {before[4], before[3], before[2]}));
    EXPECT_EQ(doc->GetPageCount(), 3);
    for (int i = 2; i <= 4; ++i)
        EXPECT_EQ(module->m_paraStore->FindPageParagraphs(doc, before[size_t(i)]), nullptr) << i;
    // The page just before the deleted run keeps its list, so the drop is limited to the pages
    // that went.
    EXPECT_NE(module->m_paraStore->FindPageParagraphs(doc, before[1]), nullptr);
    const QString saved = SaveCopy(program, QStringLiteral("deleted.pdf"));
    EXPECT_EQ(PdfText(saved).count(QStringLiteral("Page ")), 3);
    ExpectCleanFile(saved);
}

// Whether the tool's content edit is still open when full screen or read mode is announced to
// the handlers registered after the module's.
class ModeEntryProbe : public IReader_AppEventHandler {
public:
    // The probe borrows the tool, which must live for as long as the probe is registered.
    explicit ModeEntryProbe(CPDE_CE_EditToolHandler* tool)
        : m_tool(tool)
    {}
    void OnEnterFullScreen() override { note(); }
    void OnEnterReadMode() override { note(); }
    // Counting the announcements lets the test demand exactly one. The flag below starts as false,
    // which would look like a closed edit if no event had come.
    int announced = 0;
    bool openWhenAnnounced = false;

private:
    // The state is sampled inside the event. Looking after the command would be too late, because
    // full screen goes on to change the tool and that ends the edit too.
    void note()
    {
        ++announced;
        openWhenAnnounced = m_tool->m_bStartEditing != 0;
    }
    CPDE_CE_EditToolHandler* m_tool;
};

TEST(ProgramContentEditEvents, FullScreenAndReadModeEndAnEditTextEditOnly)
{
    const struct {
        // A function picks the tool, not a pointer, because the module comes into being anew with
        // the program of each round.
        IPDE_Tool* (*tool)(CPDE_CE_Module*);
        // Tells whether entering the mode ends the edit by itself, apart from any tool change that
        // follows.
        bool ends;
    } cases[] = {{EditTool, true}, {AddTextTool, false}};
    // Two tools, two modes and two ways of entering give eight rounds. Each starts its own
    // program, so a frame left in full screen or read mode does not affect the next round.
    for (const auto& c : cases) {
        for (int readMode = 0; readMode < 2; ++readMode) {
            // The host's events alone, then the frame's own commands.
            for (int fromFrame = 0; fromFrame < 2; ++fromFrame) {
                SCOPED_TRACE(testing::Message() << "edit text " << c.ends << ", read mode "
                                                << readMode << ", frame " << fromFrame);
                ProgramFixture program;
                CPDE_CE_Module* module =
                    StartWithTool(program, WriteTextPdf(program, pages(1)), c.tool);
                ASSERT_NE(module, nullptr);
                // The current tool is known here to be one of the module's text tools. The cast
                // goes down through the shared tool base, one level at a time.
                auto* tool = static_cast<CPDE_CE_EditToolHandler*>(
                    static_cast<CPDE_CE_ToolBase*>(program.Host()->GetCurrentTool()));
                ASSERT_TRUE(openEdit(program, tool, 0));
                typeAtStart(program, tool, QStringLiteral("Kept "));
                if (!fromFrame) {
                    if (readMode)
                        program.Host()->FireEnterReadMode();
                    else
                        program.Host()->FireEnterFullScreen();
                    // With the bare host event no frame code runs, so the result is due to the
                    // handlers alone: closed for the edit text tool, still open for the add text
                    // tool.
                    EXPECT_EQ(tool->m_bStartEditing == 0, c.ends);
                    continue;
                }
                // The probe is registered after the module has started, so it stands behind the
                // module's own handler. It lives on the stack and must be unregistered before this
                // round ends.
                ModeEntryProbe probe(tool);
                program.Host()->RegisterAppEventHandler(&probe);
                program.MainFrame()->OnCommand(readMode ? kCmdReadMode : kCmdFullScreen);
                ProgramFixture::ProcessEvents();
                program.Host()->UnregisterAppEventHandler(&probe);
                ASSERT_EQ(probe.announced, 1);
                // Judges the moment of the announcement, which is where the two tools differ in
                // both modes.
                EXPECT_EQ(!probe.openWhenAnnounced, c.ends);
                EXPECT_TRUE(readMode ? program.MainFrame()->IsReadMode()
                                     : program.MainFrame()->IsFullScreen());
                if (readMode) {
                    // Read mode leaves the tool as it is, so the state after the command matches
                    // the one seen at the announcement.
                    EXPECT_EQ(tool->m_bStartEditing == 0, c.ends);
                } else {
                    // Full screen then makes the hand tool current, which ends any edit.
                    EXPECT_EQ(program.Host()->GetCurrentTool(),
                        program.Host()->GetToolByName(QByteArrayLiteral("Hand")));
                    EXPECT_FALSE(tool->m_bStartEditing);
                }
                // The text can be checked only once it has been written back. Of the four rounds
                // that use the frame, three get here; the add text tool in read mode still has its
                // edit open and is left out.
                if (!tool->m_bStartEditing) {
                    const QString saved = SaveCopy(program, QStringLiteral("mode.pdf"));
                    EXPECT_TRUE(PdfText(saved).startsWith(QStringLiteral("Kept First")))
                        << PdfText(saved).toStdString();
                }
            }
        }
    }
}

// A print job that notes what the document held when it was printed.
class NotingPrintMgr : public IReader_PrintMgr {
public:
    // Takes the callback by value and moves it in, so the manager does not depend on the temporary
    // it was made from.
    explicit NotingPrintMgr(std::function<void()> onPrint)
        : m_onPrint(std::move(onPrint))
    {}
    // Nothing goes to a printer. The callback runs synchronously inside the call, so what it sees
    // is the document exactly as a real job would find it, and 1 is returned to the caller as the
    // result.
    int Print() override
    {
        m_onPrint();
        return 1;
    }

private:
    std::function<void()> m_onPrint;
};

TEST(ProgramContentEditEvents, PrintEndsTheEditBeforeThePagesArePrinted)
{
    // Unlike the entry into full screen or read mode, printing must close the edit of both tools.
    for (IPDE_Tool* (*which)(CPDE_CE_Module*) : {EditTool, AddTextTool}) {
        SCOPED_TRACE(which == EditTool ? "edit text" : "add text");
        ProgramFixture program;
        CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, pages(1)), which);
        ASSERT_NE(module, nullptr);
        auto* tool =
            static_cast<CPDE_CE_EditToolHandler*>(static_cast<CPDE_CE_ToolBase*>(which(module)));
        ASSERT_TRUE(openEdit(program, tool, 0));
        typeAtStart(program, tool, QStringLiteral("Printed "));
        int printed = 0;
        // Starts at the failing value, so the check below cannot pass unless the print job really
        // ran and set it.
        bool openWhenPrinted = true;
        QString textWhenPrinted;
        // These services replace the program's own for the whole process, not just for this
        // window.
        qx::view::PrintServices services;
        services.createProvider = [](CPE_View*) { return new IReader_PrintProvider; };
        // The manager and its callback refer to locals of this round by reference. That is why the
        // services are reset below, before those locals are destroyed.
        services.createPrinterMgr = [&](IReader_PrintProvider*, void*,
                                        const QString&) -> IReader_PrintMgr* {
            return new NotingPrintMgr([&] {
                ++printed;
                openWhenPrinted = tool->m_bStartEditing != 0;
                // Saving a copy from inside the job shows what the document itself held at that
                // moment. Text still waiting in an open edit would be missing from it.
                textWhenPrinted = PdfText(SaveCopy(program, QStringLiteral("printed.pdf")));
            });
        };
        qx::view::SetPrintServices(std::move(services));
        // A disabled command could leave the print count at 0 for a reason that has nothing to do
        // with the edit, so this is ruled out first.
        ASSERT_TRUE(program.MainFrame()->IsCommandEnabled(kCmdFilePrint));
        program.MainFrame()->OnCommand(kCmdFilePrint);
        ProgramFixture::ProcessEvents();
        qx::view::SetPrintServices({});
        ASSERT_EQ(printed, 1);
        EXPECT_FALSE(openWhenPrinted);
        EXPECT_FALSE(tool->m_bStartEditing);
        // Printing ends the edit but keeps the tool, in contrast to full screen, which puts the
        // hand tool in its place.
        EXPECT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(tool));
        EXPECT_TRUE(textWhenPrinted.startsWith(QStringLiteral("Printed First")))
            << textWhenPrinted.toStdString();
    }
}

TEST(ProgramContentEditEvents, ARegeneratedPageGetsItsParagraphsBackByIndexWithTheirTextModes)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, pages(1)), EditTool);
    ASSERT_NE(module, nullptr);
    IPDE_PEDocument* doc = ActiveDocument(program);
    CPDE_CE_ParaList* list = module->m_paraStore->GetPageParagraphs(doc, doc->GetPage(0));
    ASSERT_TRUE(list && list->size() >= 2);
    // Ids and indices are copied out because the page change replaces the objects the records
    // name. The copies are all that can be compared afterwards.
    std::vector<int> ids;
    std::vector<std::vector<int>> indices;
    for (const CPDE_CE_ParaRecord& r : *list) {
        ids.push_back(r.id);
        indices.push_back(r.indices);
    }
    const int hiddenIndex = list->front().indices.front();
    // In PDF, text render mode 3 is invisible text and 0 is plain fill. The mode is set here on
    // the object in memory alone, so to survive the reload it has to be carried over with the
    // captured records.
    list->front().objects.front()->text.renderMode = 3;

    // Another feature changes the page: its boxes.
    const Rect media {0, 0, 420, 420};
    ASSERT_TRUE(doc->SetPageBoxes(0, &media, nullptr));
    // The records are held back as soon as the boxes change, before any event is processed.
    EXPECT_TRUE(module->m_poEvents->IsPending(doc, 0));
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    // Asking for the page's loaded form makes sure it is there again. The events processed next
    // then deliver the restore.
    doc->GetPage(0)->GetPDFPage();
    ProgramFixture::ProcessEvents();
    ASSERT_FALSE(module->m_poEvents->IsPending(doc, 0)) << "restored when the page loaded";

    CPDE_CE_ParaList* back = paragraphs(module, doc, 0);
    ASSERT_NE(back, nullptr);
    // The object list is fetched again, since the objects found before the change belong to the
    // page as it was loaded then.
    PageObjectList* objects = qx::contentedit::PageObjectsOf(program.Host(), doc, doc->GetPage(0));
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(back->size(), ids.size());
    for (size_t i = 0; i < back->size(); ++i) {
        const CPDE_CE_ParaRecord& r = (*back)[i];
        EXPECT_EQ(r.id, ids[i]);
        EXPECT_EQ(r.indices, indices[i]);
        // A record names its objects twice, by pointer and by index. After the restore both must
        // agree on the new list: the pointer at k has to be the object found at index k's value.
        for (size_t k = 0; k < r.objects.size(); ++k)
            EXPECT_EQ(
                static_cast<qx::pdfcore::PageObject*>(r.objects[k]), objects->at(r.indices[k]));
    }
    EXPECT_EQ(static_cast<TextObject*>(objects->at(hiddenIndex))->text.renderMode, 3);
    // The last paragraph was left at mode 0 and must still have it, which shows that modes go back
    // object by object and are not spread over the page.
    EXPECT_EQ(
        static_cast<TextObject*>(objects->at(back->back().indices.front()))->text.renderMode, 0);
}

TEST(ProgramContentEditEvents, PendingPagesBelongToTheirDocument)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, pages(1)), EditTool);
    ASSERT_NE(module, nullptr);
    IPDE_PEDocument* first = ActiveDocument(program);
    module->m_paraStore->GetPageParagraphs(first, first->GetPage(0));
    // Both documents have a page 0, so a pending entry kept by page number alone would confuse the
    // two.
    ASSERT_TRUE(program.Open(WriteTextPdf(program, {TextLine(40, 200, 12, "Other")}, "b.pdf")));
    IPDE_PEDocument* second = ActiveDocument(program);
    ASSERT_NE(first, second);

    std::vector<int> firstIds;
    for (const CPDE_CE_ParaRecord& r : *paragraphs(module, first, 0))
        firstIds.push_back(r.id);
    module->m_poEvents->CapturePage(first, 0);
    ASSERT_TRUE(module->m_poEvents->IsPending(first, 0));
    // The other document's page 0 loads: the first one's records stay pending.
    module->m_poEvents->RestorePage(second->GetPage(0));
    EXPECT_TRUE(module->m_poEvents->IsPending(first, 0));
    // The second document may have no list at all, which is fine. If it has one, none of the first
    // document's ids may turn up in it.
    if (CPDE_CE_ParaList* other = paragraphs(module, second, 0)) {
        for (const CPDE_CE_ParaRecord& r : *other) {
            EXPECT_TRUE(std::find(firstIds.begin(), firstIds.end(), r.id) == firstIds.end());
        }
    }
    // The matching page ends the wait: the entry is used up and the first document has its
    // paragraphs again.
    module->m_poEvents->RestorePage(first->GetPage(0));
    EXPECT_FALSE(module->m_poEvents->IsPending(first, 0));
    EXPECT_NE(paragraphs(module, first, 0), nullptr);
}

TEST(ProgramContentEditEvents, SwitchingWindowsEndsTheEditAndHandsTheToolToTheOtherDocument)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, pages(1)), EditTool);
    ASSERT_NE(module, nullptr);
    CMainFrame* frame = program.MainFrame();
    IPDE_PEDocument* first = ActiveDocument(program);
    ASSERT_TRUE(program.Open(WriteTextPdf(program, pages(1), "b.pdf")));
    IPDE_PEDocument* second = ActiveDocument(program);
    // The second document is given another selection handler beforehand. Finding "Edit Touchup" on
    // it later can then only come from the switch of windows.
    second->SetSelection("Hand", nullptr);
    frame->ActivateChildFrame(frame->TabFrame(0));
    ASSERT_EQ(ActiveDocument(program), first);
    // Checks the starting point: going back to the first window has to make the edit tool current
    // before a click can open an edit.
    ASSERT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(module->m_editTool));
    ASSERT_TRUE(openEdit(program, module->m_editTool, 0));
    typeAtStart(program, module->m_editTool, QStringLiteral("Left "));

    frame->ActivateChildFrame(frame->TabFrame(1));
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(module->m_editTool->m_bStartEditing);
    EXPECT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(module->m_editTool));
    EXPECT_EQ(second->GetSelectionHandlerName(), QByteArray("Edit Touchup"));
    // SaveCopy is given no document, so the first window is brought back to the front before its
    // text is saved and read.
    frame->ActivateChildFrame(frame->TabFrame(0));
    EXPECT_TRUE(PdfText(SaveCopy(program, QStringLiteral("left.pdf")))
                    .startsWith(QStringLiteral("Left First")));
}

// The host's teardown with a document still open (a close that did not end it): its selection
// ends while its handler is there, and no handler of a released module stays registered for
// the views that go afterwards.
TEST(ProgramContentEditEvents, TheHostTeardownEndsTheSelectionOfADocumentLeftOpen)
{
    ProgramFixture program;
    CPDE_CE_Module* module = StartWithTool(program, WriteTextPdf(program, pages(1)), EditTool);
    ASSERT_NE(module, nullptr);
    IPDE_PEDocument* edited = ActiveDocument(program);
    ASSERT_TRUE(openEdit(program, module->m_editTool, 0));
    typeAtStart(program, module->m_editTool, QStringLiteral("Left "));
    // Confirms there is a selection to end, so that the empty name after the teardown says
    // something.
    ASSERT_EQ(edited->GetSelectionHandlerName(), QByteArray("Edit Touchup"));

    program.Host()->Teardown();
    EXPECT_TRUE(edited->GetSelectionHandlerName().isEmpty());
    // Counting all handlers, and not just asking for this tool's, also catches any other that a
    // released module might have left behind.
    EXPECT_EQ(program.Host()->CountSelectionHandlers(), 0);
    EXPECT_EQ(program.Host()->GetSelectionHandlerByName("Edit Touchup"), nullptr);
    program.Stop();  // the views go: they ask for no handler
}

// ---- structure changes announced through ITouchup

struct StructPage {
    // The pointers are borrowed from the running program and must not be used after it stops. The
    // list pointer is as found at the start, so the helpers below look the list up again after a
    // structure change.
    CPDE_CE_Module* module = nullptr;
    IPDE_PEDocument* doc = nullptr;
    IPDE_PEPage* page = nullptr;
    PageObjectList* objects = nullptr;
    CPDE_CE_ParaList* list = nullptr;

    CPDE_CE_StructChange change(std::vector<CPDE_CE_ObjChange> changes) const
    {
        return {0, doc, page, std::move(changes)};
    }
    // The index is worked out at the moment of the call, so the object must still be on the page.
    // The tests use kind 0 for no change, 1 for added and 2 for removed.
    CPDE_CE_ObjChange of(qx::pdfcore::PageObject* object, int kind) const
    {
        CPDE_CE_ObjChange c;
        c.object = object;
        c.kind = kind;
        c.index = qx::contentedit::PageObjectIndex(*objects, object);
        return c;
    }
    // Dereferences the look-up directly, so the page must have a list. The order of the ids counts
    // as well, since the tests compare whole vectors.
    std::vector<int> ids() const
    {
        std::vector<int> out;
        for (const CPDE_CE_ParaRecord& r : *module->m_paraStore->FindPageParagraphs(doc, page))
            out.push_back(r.id);
        return out;
    }
    // Reads what is stored in the page dictionary, not the records in memory, so the two can be
    // checked against each other. Page 0 is fixed because structPage sets up that page.
    std::vector<Rect> storedRects() const
    {
        std::vector<Rect> out;
        qx::contentedit::ReadParaInfoRects(
            qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0), out);
        return out;
    }
};

// On a failed start the list stays null, which is why the tests assert on it before anything else.
StructPage structPage(ProgramFixture& program)
{
    StructPage s;
    s.module = StartWithTool(program, WriteTextPdf(program, pages(1)), EditTool);
    if (!s.module)
        return s;
    s.doc = ActiveDocument(program);
    s.page = s.doc->GetPage(0);
    s.list = s.module->m_paraStore->GetPageParagraphs(s.doc, s.page);
    s.objects = qx::contentedit::PageObjectsOf(program.Host(), s.doc, s.page);
    return s;
}

bool containsRect(const std::vector<Rect>& rects, const Rect& r)
{
    for (const Rect& x : rects)
        if (qx::contentedit::RectsMatch(x, r, 0.01f))
            return true;
    return false;
}

TEST(ProgramContentEditStructure, KindZeroChangesHandOutNothing)
{
    ProgramFixture program;
    StructPage s = structPage(program);
    ASSERT_TRUE(s.list && !s.list->empty());
    const std::vector<int> ids = s.ids();
    TextObject* object = s.list->front().objects.front();
    // Begin and End are called as a pair even though nothing changes, as a feature that announces
    // changes would do.
    s.module->BeginStructureChange(s.change({s.of(object, 0)}));
    CPDE_CE_StructChange end = s.change({s.of(object, 0)});
    const CPDE_CE_StructChangeResult out = s.module->EndStructureChange(end);
    // Null items tell the caller that there is nothing to undo. The recorder must not be left with
    // an entry opened by Begin either.
    EXPECT_EQ(out.items, nullptr);
    EXPECT_EQ(s.module->m_recorder->CountOpenEntries(), 0u);
    EXPECT_EQ(s.ids(), ids);
}

TEST(ProgramContentEditStructure, AddedTextTouchingNoParagraphBecomesOneStoredParagraph)
{
    ProgramFixture program;
    StructPage s = structPage(program);
    ASSERT_TRUE(s.list && !s.list->empty());
    const std::vector<int> ids = s.ids();
    // Two new text objects far below every paragraph.
    std::vector<qx::pdfcore::PageObject*> added;
    // The two new lines are 14 points apart, like the lines of the first paragraph, so they are
    // expected to join into one. The nearest line above them is at 150, 70 points away.
    for (float y : {80.f, 66.f}) {
        // A copy of a real text object brings a usable font along. Only the vertical offset of its
        // text matrix is changed.
        auto copy = s.list->front().objects.front()->clone();
        static_cast<TextObject&>(*copy).textMatrix.f = y;
        // The page takes ownership here and the raw pointer is read back from the list. It stays
        // valid when the vector grows, as the list holds owning pointers and not the objects
        // themselves.
        s.objects->objects().push_back(std::move(copy));
        added.push_back(s.objects->objects().back().get());
    }
    // The objects are already on the page at Begin, which is needed for their indices to be found.
    s.module->BeginStructureChange(s.change({s.of(added[0], 1), s.of(added[1], 1)}));
    CPDE_CE_StructChange end = s.change({s.of(added[0], 1), s.of(added[1], 1)});
    CPDE_CE_StructChangeResult out = s.module->EndStructureChange(end);
    ASSERT_NE(out.items, nullptr);
    // Two changes give a single item, because both objects end up in the same new paragraph.
    ASSERT_EQ(out.items->size(), 1u);
    std::vector<int> after = s.ids();
    ASSERT_EQ(after.size(), ids.size() + 1);
    const CPDE_CE_ParaRecord& made =
        s.module->m_paraStore->FindPageParagraphs(s.doc, s.page)->back();
    EXPECT_EQ(made.objects.size(), 2u);
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), made.id) == ids.end()) << "a new id";
    // The rectangle is copied, as the calls below replace the page's paragraphs and the reference
    // into the list may not outlive them.
    const Rect rect = made.rect;
    EXPECT_TRUE(containsRect(s.storedRects(), rect));

    // Undo gives the paragraphs of Begin back, redo those of End.
    out.apply(out.items, 0);
    EXPECT_EQ(s.ids(), ids);
    out.apply(out.items, 1);
    EXPECT_EQ(s.ids(), after);
    // The call with 2 comes last, and the items are not used after it.
    out.apply(out.items, 2);
}

TEST(ProgramContentEditStructure, RemovedObjectsDeleteAnUnlinkedParagraphAndKeepALinkedOne)
{
    for (bool linked : {false, true}) {
        ProgramFixture program;
        StructPage s = structPage(program);
        ASSERT_TRUE(s.list && s.list->size() >= 2);
        const std::vector<int> ids = s.ids();
        // Both records are copied in full. The list changes with End, and the comparisons after
        // undo need the paragraphs as they were.
        const CPDE_CE_ParaRecord target = s.list->back();
        const CPDE_CE_ParaRecord other = s.list->front();
        const qx::pdfcore::Object dict = qx::pdfcore::pageDictionary(*s.doc->GetPDFDocument(), 0);
        // The target's rectangle is stored in both cases to begin with. Its absence after an
        // unlinked removal is then an effect of the change.
        qx::contentedit::WriteParaInfoRects(*s.doc->GetPDFDocument(), dict, {target.rect});
        if (linked)
            qx::contentedit::WriteParaLinks(*s.doc->GetPDFDocument(), dict,
                {{{s.page, 0, other.rect}, {s.page, 0, target.rect}}});
        std::vector<CPDE_CE_ObjChange> changes;
        for (TextObject* object : target.objects)
            changes.push_back(s.of(object, 2));
        s.module->BeginStructureChange(s.change(changes));
        // The objects leave the page (kept alive here: the records still name them), each
        // with its place in the list as it was.
        std::vector<std::pair<int, std::unique_ptr<qx::pdfcore::PageObject>>> gone;
        auto& all = s.objects->objects();
        for (int at = 0, i = 0; i < int(all.size()); ++at) {
            if (std::find(target.objects.begin(), target.objects.end(), all[size_t(i)].get()) !=
                target.objects.end()) {
                // "at" counts places in the original list and "i" those in the shrinking one. With
                // objects 1 and 2 of four going, the second is found at i = 1 but noted as place
                // 2.
                gone.emplace_back(at, std::move(all[size_t(i)]));
                all.erase(all.begin() + i);
            } else {
                ++i;
            }
        }
        // The changes made earlier are used again, because the objects have left the page and
        // their indices could no longer be looked up.
        CPDE_CE_StructChange end = s.change(changes);
        CPDE_CE_StructChangeResult out = s.module->EndStructureChange(end);
        ASSERT_NE(out.items, nullptr) << linked;
        const std::vector<int> after = s.ids();
        // The same state is expected after End and after redo, so the checks are shared. The ids
        // seen after End serve as the reference for both.
        auto expectEnd = [&] {
            const std::vector<int> now = s.ids();
            const bool kept = std::find(now.begin(), now.end(), target.id) != now.end();
            EXPECT_EQ(now, after) << linked;
            EXPECT_EQ(kept, linked);
            EXPECT_EQ(containsRect(s.storedRects(), target.rect), linked) << linked;
            if (linked) {
                CPDE_CE_ParaRecord record;
                ASSERT_TRUE(CopyParagraphById(
                    *s.module->m_paraStore->FindPageParagraphs(s.doc, s.page), target.id, record));
                // A linked paragraph stays as an empty record with its old rectangle, so the link
                // from the first paragraph still has something to point to.
                EXPECT_TRUE(record.objects.empty());
                EXPECT_TRUE(qx::contentedit::RectsMatch(record.rect, target.rect, 0.01f));
            }
        };
        expectEnd();

        // Undone (the objects back in their places first, as the feature's own undo does): the
        // paragraph of Begin is back, bound to its objects, its rectangle stored.
        for (auto& [at, object] : gone)
            all.insert(all.begin() + at, std::move(object));
        out.apply(out.items, 0);
        EXPECT_EQ(s.ids(), ids) << linked;
        CPDE_CE_ParaRecord back;
        ASSERT_TRUE(CopyParagraphById(
            *s.module->m_paraStore->FindPageParagraphs(s.doc, s.page), target.id, back));
        // The pointers themselves are compared. That works because the objects were moved out and
        // back, not made again.
        EXPECT_EQ(back.objects, target.objects) << linked;
        EXPECT_TRUE(containsRect(s.storedRects(), target.rect)) << linked;

        // Redone: the objects leave again and End's structure is applied once more.
        for (auto it = gone.rbegin(); it != gone.rend(); ++it) {
            // Goes from the last place to the first, so the places noted are still right. Taking
            // place 1 out first would move the object of place 2 down to 1.
            it->second = std::move(all[size_t(it->first)]);
            all.erase(all.begin() + it->first);
        }
        out.apply(out.items, 1);
        expectEnd();
        out.apply(out.items, 2);
    }
}

}  // namespace
