// Sticky notes in the running program: the tool-pane "AnnotNote" button, a click on page 1 that
// makes a note with its own appearance and an open pop-up, undo and redo of "Create Note", the
// page-edge shift, Save, qpdf and the other renderers.
#include "program_fixture.h"
#include "undo_steps.h"

#include "interop.h"

#include "../forms/pdf_objects.h"

#include "annot/annot_handler_mgr.h"
#include "annot/annot_module.h"
#include "annot/textnote/note_icons.h"
#include "annot/textnote/note_tool.h"
#include "annot/textnote/note_type_list.h"
#include "annot/textnote/note_type_page.h"
#include "annot/textnote/text_annot.h"
#include "annot/textnote/text_annot_handler.h"
#include "annot/textnote/text_module.h"
#include "editing/property_box.h"
#include "editing/property_sheet.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/page_viewer.h"
#include "widgets/icon_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTest>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Makes notes by click, by the tool's CreateNoteAt() or by CreateAnnot(), and checks them in their
// dictionaries, on the undo stack and, in two tests, in a saved file. notes() gathers a page's
// Text annotations in page order, and the tests call it again after an undo or redo instead of
// keeping old pointers. A note that has to be followed from page to page is tracked by its
// dictionary, which inAnnots() looks up in a page's Annots array. Clicks and page views need a
// started program with an open document first.
std::vector<CPDE_TextAnnot*> notes(IPDE_PEDocument* doc, int pageIndex)
{
    std::vector<CPDE_TextAnnot*> out;
    IPDE_PEPage* page = doc->GetPage(pageIndex);
    if (!page)
        return out;
    // A page that has not been parsed yet is parsed first, so that its annotations are there to be
    // counted.
    if (!page->IsParsed())
        page->ParsePage();
    // Pop-ups and other annotation types fail the cast and are passed over, so CountAnnots() can
    // be 2 where this list has one entry.
    for (int i = 0; i < page->CountAnnots(); ++i)
        if (auto* n = dynamic_cast<CPDE_TextAnnot*>(page->GetAnnot(i)))
            out.push_back(n);
    return out;
}

// An array of size 0 gives an empty vector, so callers check the size before they index into the
// result.
std::vector<double> numbersOf(const Object& array)
{
    std::vector<double> out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array.at(i).toReal());
    return out;
}

// Null when there is no UI manager or no such button; the caller asserts on it.
PDE_ToolPaneButtonInfo* noteButton(ProgramFixture& program)
{
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
    return ui ? ui->FindTaskPanelButton("Comment", "Annotations", "AnnotNote") : nullptr;
}

TEST(ProgramStickyNote, AClickMakesANoteThatUndoRemovesRedoRestoresAndSaveKeeps)
{
    ProgramFixture program;
    const QString path = program.MakePdf(1);
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();
    CPDE_TextAnnotModule* module = GetTextAnnotModule(host);
    ASSERT_NE(module, nullptr);
    EXPECT_NE(host->GetSelectionHandlerByName("NoteSel"), nullptr);
    EXPECT_EQ(host->GetToolByName("Note"), module->GetTool());
    PDE_ToolPaneButtonInfo* button = noteButton(program);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->tooltip, QStringLiteral("Add sticky note"));
    EXPECT_EQ(button->label, QStringLiteral("Note"));
    // The button's state comes from its callbacks, each called with the button's own userData.
    // With no document open it must report itself disabled.
    EXPECT_FALSE(button->isEnabled(button->userData)) << "no document";

    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(button->isEnabled(button->userData));
    // Runs the button's command, which has to make the note tool the current one before the click
    // on the page can make a note.
    button->onExecute(button->userData);
    ASSERT_EQ(host->GetCurrentTool(), module->GetTool());
    EXPECT_TRUE(button->isChecked(button->userData));

    program.Click(program.ClientPoint(0, 100, 300));
    ProgramFixture::ProcessEvents();
    std::vector<CPDE_TextAnnot*> made = notes(doc, 0);
    ASSERT_EQ(made.size(), 1u);
    Object dict = made[0]->GetAnnotDict();
    // The click point becomes the note's upper left corner: (100, 300) gives about 100 280 120
    // 300. The position gets a tolerance of 1.5 units because a click lands on whole pixels, while
    // the size must be 20 almost exactly.
    const std::vector<double> rect = numbersOf(dict.get("Rect"));
    ASSERT_EQ(rect.size(), 4u);
    EXPECT_NEAR(rect[0], 100, 1.5);
    EXPECT_NEAR(rect[3], 300, 1.5);
    EXPECT_NEAR(rect[2] - rect[0], 20, 0.01);
    EXPECT_NEAR(rect[3] - rect[1], 20, 0.01);
    EXPECT_EQ(dict.get("F").toInt(), 28);
    EXPECT_EQ(dict.get("Subj").toText(), QStringLiteral("Note"));
    EXPECT_TRUE(dict.get("Name").isName("Comment"));
    EXPECT_EQ(numbersOf(dict.get("C")), (std::vector<double> {1, 1, 0}));
    EXPECT_EQ(dict.get("CA").toReal(), 1.0);
    EXPECT_EQ(dict.get("Rotate").toInt(), 0);
    ASSERT_TRUE(dict.get("Popup").isDictionary());
    EXPECT_TRUE(dict.get("Popup").get("Open").toBool());
    // In numbers, a full channel is 255 XOR 160 = 95, or 0.373, and an empty one 0 XOR 160 = 160,
    // or 0.627, which gives the stroke colour expected below.
    const Object normal = dict.get("AP").get("N");
    ASSERT_TRUE(normal.isStream());
    // Yellow: the stroke is the colour XOR 0xA0A0A0, the down fill 30 darker per channel.
    EXPECT_TRUE(normal.readDecoded().startsWith("1.000 1.000 0.000 rg\n0.373 0.373 0.627 RG\n"
                                                "0.600 w\n"));
    // At full opacity the content must not switch to a graphics state.
    EXPECT_FALSE(normal.readDecoded().contains(" gs\n"));
    // A full channel darkened by 30 is 225 of 255, or 0.882; an empty channel stays at 0.
    EXPECT_TRUE(dict.get("AP").get("D").readDecoded().startsWith(
        "0.882 0.882 0.000 rg\n1.000 1.000 0.000 RG\n"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Create Note"));

    IPDE_Undo* undo = GetUndoInterface(host);
    ASSERT_NE(undo, nullptr);
    undo->Undo(doc);
    EXPECT_TRUE(notes(doc, 0).empty());
    EXPECT_EQ(doc->GetPage(0)->CountAnnots(), 0) << "the pop-up went with the note";
    undo->Redo(doc);
    // The vector is filled anew, since the pointers from before the undo belong to the note that
    // was removed.
    made = notes(doc, 0);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(doc->GetPage(0)->CountAnnots(), 2) << "note and pop-up";
    EXPECT_TRUE(made[0]->GetAnnotDict().get("Popup").get("Open").toBool());

    // Five units from the right edge of the 300-wide page: shifted to end at the edge.
    program.Click(program.ClientPoint(0, 295, 200));
    ProgramFixture::ProcessEvents();
    made = notes(doc, 0);
    ASSERT_EQ(made.size(), 2u);
    // Unshifted, this note would run from 295 to 315; moved back by 15 it covers 280 to 300.
    EXPECT_NEAR(made[1]->GetRect().x1, 300, 0.01);
    EXPECT_NEAR(made[1]->GetRect().x0, 280, 0.01);

    program.MainFrame()->OnCommand(kCmdFileSave);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved bytes are parsed as a document of their own, so the counts below describe the file
    // and not the program's state.
    qx::pdfcore::OpenResult reopened = Document::openMemory(file.readAll());
    ASSERT_TRUE(reopened.ok());
    const Object annots = qx::pdfcore::pageDictionary(reopened.document, 0).get("Annots");
    // Two clicks have to leave two notes and two pop-ups: the undo and redo in between must
    // neither lose nor double an entry.
    int texts = 0, popups = 0;
    for (int i = 0; i < annots.size(); ++i) {
        texts += annots.at(i).get("Subtype").isName("Text");
        popups += annots.at(i).get("Subtype").isName("Popup");
        if (annots.at(i).get("Subtype").isName("Text")) {
            EXPECT_TRUE(annots.at(i).get("AP").get("N").isStream());
        }
    }
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(popups, 2);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    program.Stop();
}

// A Text annotation made on page 1 of the running program, with the entries given.
CPDE_TextAnnot* makeNote(IPDE_PEDocument* doc, const qx::pdfcore::Rect& rect)
{
    // Null when no annotation is made or it is of another class, so callers assert on the result.
    return dynamic_cast<CPDE_TextAnnot*>(doc->GetPage(0)->CreateAnnot("Text", rect));
}

TEST(ProgramStickyNote, TheAppearanceFollowsColourOpacityRotationAndIcon)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    const Document& pdf = *doc->GetPDFDocument();
    struct Case {
        const char* what;
        std::vector<double> color;  // empty: no C
        double opacity;             // < 0: no CA
        int rotate;
        int flags;
        const char* icon;
        const char* normalStart;
        const char* downStart;
        std::vector<double> bbox;
        std::vector<double> matrix;
    };
    // The rectangle is 30 x 20. A quarter turn swaps the box to 20 x 30, and its matrix maps (x,
    // y) to (30 - y, x), so the corner (20, 30) goes to (0, 20) and the picture fills 30 x 20
    // again. 450 is reduced by 360 to 90. Flags 28 contain NoRotate, 16, and 4 does not, so the
    // same Rotate of 90 leaves that box and matrix unturned.
    const Case kCases[] = {
        {"no colour", {}, -1, 0, 4, "Comment",
            "1.000 1.000 0.000 rg\n0.000 0.000 0.000 RG\n0.600 w\n0 0 0 RG\n1 1 0 rg\n",
            "0.000 0.000 0.000 rg\n1.000 1.000 0.000 RG\n0.600 w\n", {0, 0, 30, 20},
            {1, 0, 0, 1, 0, 0}},
        {"red", {1, 0, 0}, 1, 0, 4, "Comment", "1.000 0.000 0.000 rg\n0.373 0.627 0.627 RG\n",
            "0.882 0.000 0.000 rg\n1.000 0.000 0.000 RG\n", {0, 0, 30, 20}, {1, 0, 0, 1, 0, 0}},
        {"half opacity", {}, 0.5, 0, 4, "Comment",
            "1.000 1.000 0.000 rg\n0.000 0.000 0.000 RG\n0.600 w\n/QelPDF_RTFLG gs\n",
            "0.000 0.000 0.000 rg\n1.000 1.000 0.000 RG\n0.600 w\n/QelPDF_RTFLG gs\n",
            {0, 0, 30, 20}, {1, 0, 0, 1, 0, 0}},
        {"quarter turn", {}, -1, 90, 4, "Comment", "1.000 1.000 0.000 rg\n", "", {0, 0, 20, 30},
            {0, 1, -1, 0, 30, 0}},
        {"450 is 90", {}, -1, 450, 4, "Comment", "1.000 1.000 0.000 rg\n", "", {0, 0, 20, 30},
            {0, 1, -1, 0, 30, 0}},
        {"NoRotate", {}, -1, 90, 28, "Comment", "1.000 1.000 0.000 rg\n", "", {0, 0, 30, 20},
            {1, 0, 0, 1, 0, 0}},
        {"half turn", {}, -1, 180, 4, "Comment", "", "", {0, 0, 30, 20}, {-1, 0, 0, -1, 30, 20}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new note, so no entry of an earlier case can carry over.
        CPDE_TextAnnot* note = makeNote(doc, {100, 100, 130, 120});
        ASSERT_NE(note, nullptr);
        Object dict = note->GetAnnotDict();
        // C and CA are left out altogether when a case has none, because a missing entry has its
        // own result: without C the fill is yellow and the stroke black.
        if (!c.color.empty()) {
            Object array = Object::newArray(pdf);
            for (double v : c.color)
                array.append(Object::real(v));
            dict.set("C", array);
        }
        if (c.opacity >= 0)
            dict.set("CA", Object::real(c.opacity));
        dict.set("Rotate", Object::integer(c.rotate));
        dict.set("F", Object::integer(c.flags));
        note->SetIconName(c.icon);
        // The appearance is built from the dictionary's entries, so this has to come after all of
        // them are set.
        note->UpdateAppearance();
        const Object normal = dict.get("AP").get("N");
        const Object down = dict.get("AP").get("D");
        ASSERT_TRUE(normal.isStream());
        ASSERT_TRUE(down.isStream());
        EXPECT_TRUE(normal.readDecoded().startsWith(c.normalStart))
            << normal.readDecoded().left(80).toStdString();
        EXPECT_TRUE(down.readDecoded().startsWith(c.downStart))
            << down.readDecoded().left(80).toStdString();
        // Content names the graphics state only for an opacity from 0 to below 1: 0.5 does, while
        // 1 and a missing CA do not.
        EXPECT_EQ(normal.readDecoded().contains(" gs\n"), c.opacity >= 0 && c.opacity < 1);
        EXPECT_EQ(numbersOf(normal.get("BBox")), c.bbox);
        EXPECT_EQ(numbersOf(normal.get("Matrix")), c.matrix);
        EXPECT_EQ(numbersOf(down.get("Matrix")), c.matrix);
        // The resource is expected even where the content does not use it, with 1.0 standing in
        // when there is no CA.
        const Object gs = normal.get("Resources").get("ExtGState").get("QelPDF_RTFLG");
        ASSERT_TRUE(gs.isDictionary());
        const double expected = c.opacity >= 0 ? c.opacity : 1.0;
        EXPECT_NEAR(gs.get("CA").toReal(), expected, 1e-6);
        EXPECT_NEAR(gs.get("ca").toReal(), expected, 1e-6);
        // A second rebuild points AP at a new pair of streams.
        const int before = normal.objectNumber();
        note->UpdateAppearance();
        EXPECT_NE(dict.get("AP").get("N").objectNumber(), before);
    }

    // "Unknown" draws nothing after the prologue.
    CPDE_TextAnnot* unknown = makeNote(doc, {10, 10, 30, 30});
    ASSERT_NE(unknown, nullptr);
    unknown->SetIconName("Unknown");
    unknown->UpdateAppearance();
    // Compared as a whole and not by its start, so a single drawing operator after the line width
    // would fail.
    EXPECT_EQ(unknown->GetAnnotDict().get("AP").get("N").readDecoded(),
        QByteArray("1.000 1.000 0.000 rg\n0.000 0.000 0.000 RG\n0.600 w\n"));
    program.Stop();
}

TEST(ProgramStickyNote, IconNamesDefaultsAndIconUndo)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);

    CPDE_TextAnnot* checkmark = makeNote(doc, {10, 10, 30, 30});
    ASSERT_NE(checkmark, nullptr);
    checkmark->SetIconName("Checkmark");
    // "Checkmark" is the first icon, index 0; a note without a Name gives -1 below, so 0 must not
    // be read as "none".
    EXPECT_EQ(checkmark->GetIconType(), 0);

    CPDE_TextAnnot* bare = makeNote(doc, {40, 10, 60, 30});
    ASSERT_NE(bare, nullptr);
    // Both entries are removed, but they fare differently: NM is expected back once the icon name
    // has been asked for, while Name stays missing and reads as empty.
    bare->GetAnnotDict().remove("NM");
    bare->GetAnnotDict().remove("Name");
    EXPECT_TRUE(bare->GetIconName().isEmpty());
    EXPECT_TRUE(bare->GetAnnotDict().contains("NM"));
    EXPECT_EQ(bare->GetIconType(), -1);

    // The note's colour is also its fill colour.
    bare->SetInteriorColor(0x0000FF, 0);
    // Both variables start with the opposite of what is expected, so the checks pass only if the
    // call writes them.
    COLORREF color = 0;
    BOOL none = 1;
    EXPECT_TRUE(bare->GetInteriorColor(&color, &none));
    EXPECT_EQ(color, 0x0000FFu);
    EXPECT_FALSE(none);
    // A second argument of 1 means no colour: C is removed, the getter then returns false and sets
    // none.
    bare->SetInteriorColor(0, 1);
    EXPECT_FALSE(bare->GetAnnotDict().contains("C"));
    EXPECT_FALSE(bare->GetInteriorColor(&color, &none));
    EXPECT_TRUE(none);

    // A 50 % blue "Key" note: its defaults go to "Annotation\Text" whatever flag is given.
    CPDE_TextAnnot* key = makeNote(doc, {70, 10, 90, 30});
    ASSERT_NE(key, nullptr);
    key->SetIconName("Key");
    key->SetColor(0xFF0000, 0);
    key->SetOpacity(50);
    IReader_RegistryManager* store = program.Host()->GetRegistryManager();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(key->SaveToolDefaults(store, QStringLiteral("Anything")));
    // 6 is the index of "Key" and is what gets stored, not the name.
    EXPECT_EQ(store->GetProfileInt(kNoteDefaultsSection, QStringLiteral("TextType"), -1), 6);
    EXPECT_EQ(store->GetProfileInt(kNoteDefaultsSection, QStringLiteral("Color"), -1), 0xFF0000);
    EXPECT_EQ(store->GetProfileInt(kNoteDefaultsSection, QStringLiteral("Opacity"), -1), 50);

    // The next note of the tool takes those defaults.
    CPDE_TextAnnotModule* module = GetTextAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    // The click below makes a note through the tool, which reads the stored defaults; makeNote()
    // does not go through the tool.
    program.Host()->SetCurrentTool(module->GetTool(), 1, 0);
    program.Click(program.ClientPoint(0, 150, 200));
    ProgramFixture::ProcessEvents();
    std::vector<CPDE_TextAnnot*> all = notes(doc, 0);
    // Three notes were made directly and one by the click. The newest is last in page order, so
    // back() is the tool's note.
    ASSERT_EQ(all.size(), 4u);
    CPDE_TextAnnot* made = all.back();
    EXPECT_TRUE(made->GetAnnotDict().get("Name").isName("Key"));
    // Colours keep red in the low byte, so 0xFF0000 is blue and is written to C as 0 0 1. The
    // stored 50 percent becomes a CA of 0.5.
    EXPECT_EQ(numbersOf(made->GetAnnotDict().get("C")), (std::vector<double> {0, 0, 1}));
    EXPECT_NEAR(made->GetAnnotDict().get("CA").toReal(), 0.5, 1e-6);

    // An icon change undone and redone.
    auto* item = new CPDE_TextAnnotUndoItem(made->GetPage(), made, CPDE_TextAnnotUndoItem::kIcon);
    item->SetName(QStringLiteral("Change Note Properties"));
    item->SetIcons(6, 12);
    made->SetIconByIndex(12);
    made->UpdateAppearance();
    IPDE_Undo* undo = GetUndoInterface(program.Host());
    ASSERT_NE(undo, nullptr);
    undo->AddItem(doc, item, kUndoDocumentStack);
    EXPECT_EQ(
        qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Change Note Properties"));
    undo->Undo(doc);
    EXPECT_TRUE(notes(doc, 0).back()->GetAnnotDict().get("Name").isName("Key"));
    undo->Redo(doc);
    EXPECT_TRUE(notes(doc, 0).back()->GetAnnotDict().get("Name").isName("Star"));
    program.Stop();
}

TEST(ProgramStickyNote, TheNoteTypePageChangesTheSelectedNotesInOneStep)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    CPDE_TextAnnotModule* module = GetTextAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    CPDE_TextAnnotPageTextType* page = module->GetPage();
    ASSERT_NE(page, nullptr);
    IPropertyBox* box = GetPropertyBox(program.Host());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->FindPage(QStringLiteral("Note Type")), page);
    EXPECT_EQ(page->GetOrder(), 20);

    // The middle icon differs on purpose: selecting the first and third notes gives a common type,
    // and adding the second takes it away.
    const char* kIcons[] = {"Key", "Star", "Key"};
    std::vector<CPDE_TextAnnot*> made;
    for (int i = 0; i < 3; ++i) {
        CPDE_TextAnnot* note = makeNote(doc, {10.0f + 30 * i, 10, 30.0f + 30 * i, 30});
        ASSERT_NE(note, nullptr);
        note->SetIconName(kIcons[i]);
        note->SetColor(0x0000FF, 0);
        note->UpdateAppearance();
        made.push_back(note);
    }
    doc->AddSelectedAnnot(made[0]);
    doc->AddSelectedAnnot(made[2]);
    EXPECT_EQ(page->GetCommonIconType(), 6) << "two red Key notes";
    EXPECT_EQ(page->GetCommonColor(), 0x0000FFu);
    doc->AddSelectedAnnot(made[1]);
    // -1 stands for a selection whose notes do not share one icon.
    EXPECT_EQ(page->GetCommonIconType(), -1);

    IPDE_Undo* undo = GetUndoInterface(program.Host());
    ASSERT_NE(undo, nullptr);
    // Clears the steps so far, so that an empty stack after a single undo proves that the change
    // was one step.
    undo->ClearUndo(doc);
    for (int repeat = 0; repeat < 3; ++repeat)
        page->OnIconSelected(12);  // the same index again changes nothing more
    EXPECT_EQ(
        qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Change Note Properties"));
    for (CPDE_TextAnnot* note : notes(doc, 0))
        EXPECT_TRUE(note->GetAnnotDict().get("Name").isName("Star"));
    undo->Undo(doc);
    EXPECT_FALSE(undo->CanUndo(doc)) << "one step";
    std::vector<CPDE_TextAnnot*> after = notes(doc, 0);
    ASSERT_EQ(after.size(), 3u);
    // The undo has to give each note its own former icon, Key, Star and Key, and not one icon to
    // all of them.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(after[i]->GetAnnotDict().get("Name").isName(kIcons[i])) << i;
    undo->Redo(doc);
    for (CPDE_TextAnnot* note : notes(doc, 0))
        EXPECT_TRUE(note->GetAnnotDict().get("Name").isName("Star"));
    program.Stop();
}

TEST(ProgramStickyNote, ANoteIsDraggedAsOneMoveStepKeepingItsSize)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    CPDE_TextAnnotModule* module = GetTextAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    program.Host()->SetCurrentTool(module->GetTool(), 1, 0);
    program.Click(program.ClientPoint(0, 100, 300));
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(notes(doc, 0).size(), 1u);
    // With the note tool put away, mouse input no longer makes notes.
    program.Host()->SetCurrentToolByName("Hand", 0);
    ASSERT_NE(program.Host()->GetCurrentTool(), nullptr);
    ProgramFixture::ProcessEvents();

    // A drag ends in the note handler's drag end, as the dispatcher calls it.
    CPDE_TextAnnot* dragged = notes(doc, 0).front();
    IPDE_PageView* view = doc->GetPage(0)->GetPageView(0);
    ASSERT_NE(view, nullptr);
    // The handler takes both rectangles in device pixels, so the note's page rectangle is
    // converted first and then moved by 40 pixels each way.
    qx::pdfcore::IntRect oldDevice;
    dragged->GetDeviceRect(view, dragged->GetRect(), &oldDevice);
    const qx::pdfcore::IntRect newDevice {
        oldDevice.x0 + 40, oldDevice.y0 + 40, oldDevice.x1 + 40, oldDevice.y1 + 40};
    module->GetHandler()->OnDragEnd(view, dragged, oldDevice, newDevice);
    ProgramFixture::ProcessEvents();
    CPDE_TextAnnot* note = notes(doc, 0).front();
    const qx::pdfcore::Rect moved = note->GetRect();
    // Device y grows downward, so the drag lowers the note on the page: x0 rises from 100 and y1
    // falls from 300. How far depends on the zoom; at 200 percent 40 pixels are 20 units. The
    // limits therefore ask for just over 5 units.
    EXPECT_GT(moved.x0, 105);
    EXPECT_LT(moved.y1, 295);
    EXPECT_NEAR(moved.width(), 20, 0.01) << "a note keeps its size";
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Move Note"));
    GetUndoInterface(program.Host())->Undo(doc);
    EXPECT_NEAR(notes(doc, 0).front()->GetRect().x0, 100, 1.5);

    program.Stop();
}

TEST(ProgramStickyNote, ANoteTakesThePageAndViewRotation)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    // The rotation goes straight into the page dictionary of the open document, before the view is
    // turned and the note made.
    qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).set("Rotate", Object::integer(-90));
    IPDE_PDViewer* viewer = program.ActiveView()->GetViewer();
    ASSERT_NE(viewer, nullptr);
    viewer->SetRotation(1);
    ASSERT_TRUE(program.WaitForRendering());
    CPDE_TextAnnotModule* module = GetTextAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    IPDE_PageView* view = doc->GetPage(0)->GetPageView(0);
    ASSERT_NE(view, nullptr);
    CPDE_TextAnnot* note = module->GetTool()->CreateNoteAt(view, 100, 200, 0);
    ASSERT_NE(note, nullptr);
    // A full turn is stored as 360 and not reduced to 0.
    EXPECT_EQ(note->GetAnnotDict().get("Rotate").toInt(), 360);
    EXPECT_EQ(numbersOf(note->GetAnnotDict().get("AP").get("N").get("Matrix")),
        (std::vector<double> {1, 0, 0, 1, 0, 0}))
        << "NoRotate keeps the appearance upright";
    program.Stop();
}

// Two 200 × 200 pages, the first turned by 90 degrees, both laid out at once.
QString twoPageFile(ProgramFixture& program)
{
    const QString path = program.Folder() + QStringLiteral("/two.pdf");
    QFile f(path);
    // An unwritable file gives an empty path, and the caller's assertion on Open() then ends the
    // test.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The file closes when f goes out of scope at the return, so its contents are written out
    // before the caller opens it.
    f.write(qx::forms::test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Rotate 90 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
    }));
    return path;
}

// Looks in the page dictionary's Annots array and not among the page's annotation objects, so it
// shows what a save would write. A page with an empty array gives false.
bool inAnnots(IPDE_PEDocument* doc, int pageIndex, const Object& dict)
{
    const Object array =
        qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), pageIndex).get("Annots");
    for (int i = 0; i < array.size(); ++i)
        if (array.at(i) == dict)
            return true;
    return false;
}

TEST(ProgramStickyNote, AMoveToAnotherPageIsOneStepThatUndoAndRedoReplay)
{
    ProgramFixture program;
    const QString path = twoPageFile(program);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    CPDE_TextAnnotModule* module = GetTextAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    IPDE_PageView* source = doc->GetPage(0)->GetPageView(0);
    IPDE_PageView* target = doc->GetPage(1)->GetPageView(0);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr) << "both pages are laid out";
    CPDE_TextAnnot* note = module->GetTool()->CreateNoteAt(source, 50, 150, 0);
    ASSERT_NE(note, nullptr);
    // Sets a known starting value, so the rotation expected after the move can be worked out from
    // the two pages alone.
    note->SetRotate(0);
    // The dictionary is what the test follows through move, undo and redo; the note pointer is not
    // used again after the move.
    const Object dict = note->GetAnnotDict();
    const Object popupDict = dict.get("Popup");
    ASSERT_TRUE(popupDict.isDictionary());
    const qx::pdfcore::Rect before = note->GetRect();

    // Each rectangle is in the device pixels of its own page view: the old one comes from the
    // source view and the new one from the target view.
    qx::pdfcore::IntRect oldDevice;
    note->GetDeviceRect(source, before, &oldDevice);
    qx::pdfcore::IntRect newDevice;
    target->PageRectToDevice({60, 60, 80, 80}, &newDevice);
    module->GetHandler()->MoveAnnotToPage(source, target, note, oldDevice, newDevice);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(inAnnots(doc, 1, dict));
    EXPECT_TRUE(inAnnots(doc, 1, popupDict));
    EXPECT_FALSE(inAnnots(doc, 0, dict));
    EXPECT_EQ(dict.get("Rotate").toInt(), 270) << "0 - 90 + 0, raised by 360";
    // Kept so that the redo can be checked for exactly the same place, and not for one that is
    // merely near.
    const std::vector<double> moved = numbersOf(dict.get("Rect"));
    EXPECT_EQ(qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Move Note"));

    IPDE_Undo* undo = GetUndoInterface(program.Host());
    ASSERT_NE(undo, nullptr);
    undo->Undo(doc);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(inAnnots(doc, 0, dict));
    EXPECT_TRUE(inAnnots(doc, 0, popupDict));
    EXPECT_FALSE(inAnnots(doc, 1, dict));
    EXPECT_FALSE(inAnnots(doc, 1, popupDict));
    EXPECT_EQ(dict.get("Rotate").toInt(), 0);
    // Compared without a tolerance: the undo has to put the old numbers back and not compute them
    // anew from pixels.
    EXPECT_EQ(numbersOf(dict.get("Rect")),
        (std::vector<double> {before.x0, before.y0, before.x1, before.y1}));
    ASSERT_EQ(notes(doc, 0).size(), 1u);
    EXPECT_NE(notes(doc, 0).front()->GetPopup(0), nullptr) << "the pop-up came back with it";

    undo->Redo(doc);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(inAnnots(doc, 1, dict));
    EXPECT_FALSE(inAnnots(doc, 0, dict));
    EXPECT_EQ(dict.get("Rotate").toInt(), 270);
    EXPECT_EQ(numbersOf(dict.get("Rect")), moved);

    const QString copy = program.Folder() + QStringLiteral("/moved.pdf");
    // The answer has to be waiting before the command runs, since Save As asks for the file name.
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    program.Stop();
}

TEST(ProgramStickyNote, TheToolDrawsAnInvertedDragFrameUntilTheRelease)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    CPDE_TextAnnotModule* module = GetTextAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    program.Host()->SetCurrentTool(module->GetTool(), 1, 0);
    CPE_Preview* window = program.PageWindow();
    const QPoint from = program.ClientPoint(0, 100, 400);
    const QPoint to = program.ClientPoint(0, 200, 300);
    // Sampled before the press, at the very pixel the frame's top edge will cover: the drag goes
    // right and down, so the start point is the frame's upper left corner.
    const QColor paper = window->grab().toImage().pixelColor(from + QPoint(10, 0));

    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(window, to);
    ProgramFixture::ProcessEvents();
    const QRect frame = window->GetDragFrame();
    EXPECT_EQ(frame, QRect(from, to).normalized());
    const QImage shot = window->grab().toImage();
    const QColor top = shot.pixelColor(frame.left() + 10, frame.top());
    // Inverted means 255 minus each channel, so white paper of 255 turns to 0 under the frame.
    EXPECT_EQ(top.red(), 255 - paper.red());
    EXPECT_EQ(top.green(), 255 - paper.green());
    EXPECT_EQ(shot.pixelColor(frame.left() + 10, frame.top() + 5), paper) << "only the frame";

    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(window->GetDragFrame().isEmpty());
    ASSERT_EQ(notes(doc, 0).size(), 1u);
    // The drag covered 100 units each way, yet the note keeps its fixed width of 20.
    EXPECT_NEAR(notes(doc, 0).front()->GetRect().width(), 20, 0.01) << "the frame is feedback only";
    program.Stop();
}

TEST(ProgramStickyNote, PropertiesInTheContextMenuShowsTheNoteTypePage)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    CPDE_TextAnnotModule* module = GetTextAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    IPDE_PageView* view = doc->GetPage(0)->GetPageView(0);
    CPDE_TextAnnot* note = module->GetTool()->CreateNoteAt(view, 100, 300, 0);
    ASSERT_NE(note, nullptr);
    // Leaves the note tool, so that the release tested below is not taken as another note.
    program.Host()->SetCurrentToolByName("Hand", 0);
    // The new note opens for typing; going back to the page takes its focus.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    ProgramFixture::ProcessEvents();
    auto* box = dynamic_cast<CRP_PropertySheet*>(GetPropertyBox(program.Host()));
    ASSERT_NE(box, nullptr);
    // Hidden first, so that the box being visible at the end can be put down to the menu entry.
    box->HideBox();
    auto* annots = dynamic_cast<CPDE_AnnotHandlerMgr*>(program.Host()->GetAnnotHandlerMgr());
    ASSERT_NE(annots, nullptr);
    qx::pdfcore::IntRect device;
    note->GetDeviceRect(view, note->GetRect(), &device);
    // The centre of the note in device pixels, well inside its edges.
    const QPoint at((device.x0 + device.x1) / 2, (device.y0 + device.y1) / 2);

    // Without the focus the release is the note's own and shows no menu.
    doc->ClearSelectedAnnots();
    doc->SetFocusAnnot(nullptr, 0);
    EXPECT_TRUE(program.CaptureMenu([&] { annots->OnRButtonUp(view, note, 0, at); }).isEmpty());

    doc->AddSelectedAnnot(note);
    doc->SetFocusAnnot(note, 0);
    const QStringList entries = program.CaptureMenu(
        [&] { annots->OnRButtonUp(view, note, 0, at); }, QStringLiteral("&Properties"));
    // The whole list is compared, so an extra entry would fail as well.
    EXPECT_EQ(entries, QStringList {QStringLiteral("&Properties")});
    EXPECT_TRUE(box->IsBoxVisible());
    // Being visible is not enough: the note's own page has to be among those the box shows for
    // this selection.
    const auto& shown = box->ShownPages();
    EXPECT_NE(std::find(shown.begin(), shown.end(), module->GetPage()), shown.end());
    program.Stop();
}

TEST(ProgramStickyNote, TheNoteTypeListPicksIconsByClickAndKeyAndShowsTheCommonOne)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    CPDE_TextAnnotModule* module = GetTextAnnotModule(program.Host());
    ASSERT_NE(module, nullptr);
    // The two notes share an icon and are both selected, so the list has one common choice to
    // show.
    for (int i = 0; i < 2; ++i) {
        CPDE_TextAnnot* note = makeNote(doc, {10.0f + 30 * i, 10, 30.0f + 30 * i, 30});
        ASSERT_NE(note, nullptr);
        note->SetIconName("Key");
        note->UpdateAppearance();
        doc->AddSelectedAnnot(note);
    }
    IPropertyBox* box = GetPropertyBox(program.Host());
    ASSERT_NE(box, nullptr);
    // The page's window is made when the box shows it, so this has to come before GetList().
    box->ShowForType(0);
    ProgramFixture::ProcessEvents();
    CPDE_TextAnnotPageTextType* page = module->GetPage();
    CPDE_TextAnnotTextTypeList* list = page->GetList();
    ASSERT_NE(list, nullptr) << "the box made the page's window";
    page->Refresh();
    CPWL_IconList* icons = list->GetIconList();
    ASSERT_NE(icons, nullptr);
    // 6 is the index of "Key".
    EXPECT_EQ(icons->GetContent()->GetSelect(), 6) << "both notes are Key";
    EXPECT_TRUE(list->isEnabled());
    // The scroll bar has to be there exactly when the content is taller than the list.
    // isVisibleTo() asks about the bar relative to the list, whatever the state of the windows
    // above it.
    EXPECT_EQ(
        list->GetScrollBar()->isVisibleTo(list), list->height() < int(icons->GetContentHeight()));

    // Reads the names from the dictionaries at each call, so it shows what the notes hold and not
    // what the list displays.
    auto iconsOfNotes = [&] {
        std::vector<QByteArray> out;
        for (CPDE_TextAnnot* note : notes(doc, 0))
            out.push_back(QByteArray::fromStdString(note->GetAnnotDict().get("Name").toName()));
        return out;
    };
    // Row 1 lies 24 pixels below row 0, both 20 high, from the window's top.
    QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(40, 1 + 24 + 10));
    ProgramFixture::ProcessEvents();
    // Both selected notes must have changed, and the expected name is looked up by index, so the
    // test does not depend on how the icons are ordered.
    EXPECT_EQ(iconsOfNotes(), (std::vector<QByteArray>(2, GetIconNameByIndex(1))));
    EXPECT_EQ(
        qx::test::nextUndoStepName(program.Host(), doc), QStringLiteral("Change Note Properties"));

    // The key moves on from the clicked row, 1 to 2, and applies the new icon at once.
    QTest::keyClick(list, Qt::Key_Down);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(iconsOfNotes(), (std::vector<QByteArray>(2, GetIconNameByIndex(2))));

    // A refresh writes the widget without touching the notes.
    notes(doc, 0).front()->SetIconName("Star");
    page->Refresh();
    EXPECT_EQ(icons->GetContent()->GetSelect(), -1);
    EXPECT_FALSE(list->isEnabled()) << "the notes no longer share an icon";
    // The other note still has icon 2, so clearing the list's selection did not count as a choice
    // by the user.
    EXPECT_TRUE(
        notes(doc, 0).back()->GetAnnotDict().get("Name").isName(GetIconNameByIndex(2).constData()));
    program.Stop();
}

}  // namespace
