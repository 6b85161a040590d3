// Free text in the running program: the "FreeText" module in its table row, typewriters, text
// boxes and callouts of another producer wrapped, exchanged as XFDF and laid out on their page,
// new free text of each kind made at points of the page view with its creation undo step,
// Save, reopening, qpdf and the other renderers, and the current text format written back.
#include "comment_thread.h"
#include "edit_menu.h"
#include "program_fixture.h"
#include "tool_pane_click.h"
#include "undo_steps.h"
#include "usage_log.h"

#include "interop.h"

#include "annot/annot_handler_mgr.h"
#include "annot/annot_module.h"
#include "annot/edit_input.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_base_handler.h"
#include "annot/freetext/freetext_create.h"
#include "annot/freetext/freetext_device.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_handler.h"
#include "annot/freetext/freetext_module.h"
#include "annot/freetext/freetext_notify.h"
#include "annot/freetext/freetext_undo.h"
#include "annot/freetext/textbox_handler.h"
#include "annot/freetext/typewriter_handler.h"
#include "annot/spell_check.h"
#include "editing/format_tools.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app_impl.h"
#include "host/data_collector.h"
#include "host/input_method.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "widgets/caret.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <pugixml.hpp>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

using qx::test::numbers;

// Copies the numbers out of the array, so a list taken before an import can be compared with the
// one read after it. An array of size 0 gives an empty list.
std::vector<double> numbersOf(const Object& array)
{
    std::vector<double> out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array.at(i).toReal());
    return out;
}

// A typewriter, a text box and a callout as another program writes them, each with its own
// appearance; the callout's start point lies off the 300 x 400 page.
QString producerFile(ProgramFixture& program)
{
    // A document with one empty page is the base. If it cannot be opened the returned path is
    // empty, which the caller checks.
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytesOf({""}));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annots = Object::newArray(doc);
    // Builds one annotation with the entries common to all three, appends it to the list and
    // returns it, so that the code below can add what is special to its kind.
    auto add = [&](const char* intent, std::initializer_list<double> rect) {
        Object a = Object::newDictionary(doc);
        a.set("Type", Object::name("Annot"));
        a.set("Subtype", Object::name("FreeText"));
        // An empty intent leaves "IT" out. The program takes such an annotation for a text box, as
        // the test checks.
        if (*intent)
            a.set("IT", Object::name(intent));
        a.set("Rect", numbers(doc, rect));
        // The red 1 0 0 in this string is what the test later expects back as the border colour,
        // 255, 0, 0.
        a.set("DA", Object::string("/Helv 12 Tf 1 0 0 rg"));
        a.set("Contents", Object::textString(QStringLiteral("Note")));
        a.set("T", Object::textString(QStringLiteral("Other")));
        // Flag 4 is Print in PDF.
        a.set("F", Object::integer(4));
        Object ap = Object::newDictionary(doc);
        // The foreign appearance is a blue square that has nothing to do with the text, so it is
        // easy to tell from one that the program generates.
        Object n = Object::newStream(doc, "0 0 1 RG 1 w 0 0 10 10 re S");
        n.set("BBox", numbers(doc, {0, 0, 10, 10}));
        n.set("Subtype", Object::name("Form"));
        ap.set("N", n);
        a.set("AP", ap);
        // The object is made indirect before it goes into the list, and the variable is replaced
        // by the result. Entries that the caller sets later therefore reach the annotation on the
        // page.
        a = Object::addIndirect(doc, a);
        annots.append(a);
        return a;
    };
    add("FreeTextTypewriter", {20, 350, 120, 370});
    Object box = add("", {20, 250, 140, 300});
    Object bs = Object::newDictionary(doc);
    bs.set("W", Object::integer(2));
    box.set("BS", bs);
    box.set("C", numbers(doc, {1, 1, 0.8}));
    Object callout = add("FreeTextCallout", {150, 100, 290, 200});
    // The start at x 320 is 20 units off the page, which is 300 wide. The knee is at 160, 120. The
    // end at 170, 150 is the middle of the inner box's left side: "Rect" begins at 150 and the
    // first "RD" number takes off 20.
    callout.set("CL", numbers(doc, {320, 50, 160, 120, 170, 150}));
    callout.set("RD", numbers(doc, {20, 0, 0, 0}));
    callout.set("LE", Object::name("OpenArrow"));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/freetext.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Lists the free text annotations of the first page in page order, parsing the page if that has
// not happened yet. The page keeps ownership, so a list must not be used after the program stops
// or an annotation is removed.
std::vector<CPDE_FreeTextAnnot*> freeTextsOf(IPDE_PEDocument* doc)
{
    std::vector<CPDE_FreeTextAnnot*> out;
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    if (page && !page->IsParsed())
        page->ParsePage();
    for (int i = 0; page && i < page->CountAnnots(); ++i)
        if (auto* a = dynamic_cast<CPDE_FreeTextAnnot*>(page->GetAnnot(i)))
            out.push_back(a);
    return out;
}

// Gives the position of a module in the host's table, or -1 if the name is not there. The test
// uses it to check which modules stand next to each other.
int moduleIndex(CPE_AppImpl* host, const QByteArray& name)
{
    for (int i = 0; i < host->CountModules(); ++i)
        if (host->GetModuleName(i) == name)
            return i;
    return -1;
}

// The next step of the stack Undo works on now: the open edit's own while one is open.
QString currentUndoStepName(IPDE_App* app, IPDE_PEDocument* doc)
{
    // While an edit is open, the record's current stack is the edit's own. A missing interface,
    // record or stack leads to an empty name.
    auto* undo = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(app));
    CPDE_DocUndoData* record = undo ? undo->GetDocData(doc) : nullptr;
    CPDE_DocUndo* stack = record ? record->current() : nullptr;
    QString name;
    // The position counts the steps that are done, so the one to undo next is just before it: at
    // position 3 it is item 2. At 0 there is nothing to undo and the name stays empty.
    if (stack && stack->position() > 0)
        stack->itemAt(stack->position() - 1)->GetName(name);
    return name;
}

// Starts the program on a new one-page file, at 100 % when `actualSize`, drawn; the file's path,
// or empty when any step failed.
QString openOnePage(ProgramFixture& program, bool actualSize)
{
    const QString path = program.MakePdf(1);
    if (!program.Start() || !program.Open(path))
        return {};
    // The scale is settled before the wait, so that points converted afterwards match the drawn
    // page.
    if (actualSize)
        program.ActiveView()->SetZoom(1, 1.0);
    return program.WaitForRendering() ? path : QString();
}

// Saves through the File menu's command and reads the result back. The path does not steer the
// save; it has to be that of the open document. If the file cannot be opened, the result is empty.
QByteArray saveAs(ProgramFixture& program, const QString& path)
{
    program.MainFrame()->OnCommand(kCmdFileSave);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Runs the producer's file through import, layout and save, then starts the program a second time
// to see that the text format was stored.
TEST(ProgramFreeText, ProducerAnnotationsRoundTripLayOutAndTheFormatIsWrittenBack)
{
    ProgramFixture program;
    const QString path = producerFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();
    const int markup = moduleIndex(host, "MarkupAnnot");
    const int freeText = moduleIndex(host, "FreeText");
    ASSERT_GE(markup, 0);
    // The module has to come straight after MarkupAnnot in the table. The drawing module may be
    // absent, and its place is checked just when it is there.
    EXPECT_EQ(freeText, markup + 1);
    const int drawing = moduleIndex(host, "jkw_drawingannot");
    if (drawing >= 0) {
        EXPECT_EQ(drawing, freeText + 1);
    }
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    ASSERT_NE(module, nullptr);

    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    std::vector<CPDE_FreeTextAnnot*> all = freeTextsOf(doc);
    ASSERT_EQ(all.size(), 3u);
    // The kinds follow from "IT": the typewriter and callout intents give those kinds, and the
    // annotation without an intent becomes a text box.
    EXPECT_EQ(all[0]->GetKind(), FreeTextKind::Typewriter);
    EXPECT_EQ(all[1]->GetKind(), FreeTextKind::TextBox);
    EXPECT_EQ(all[2]->GetKind(), FreeTextKind::Callout);

    // Each exports and imports its XFDF attributes unchanged.
    for (CPDE_FreeTextAnnot* a : all) {
        pugi::xml_document xml;
        // The element starts under another name, so the check for "freetext" below shows that the
        // export sets the name itself.
        pugi::xml_node e = xml.append_child("x");
        // "CL" and "DA" are copied out before the round trip, because the import writes into the
        // same dictionary.
        const std::vector<double> cl = numbersOf(a->GetAnnotDict().get("CL"));
        const QByteArray da = a->GetAnnotDict().get("DA").toBytes();
        a->ExportToXfdf(e);
        EXPECT_STREQ(e.name(), "freetext");
        a->ImportFromXfdf(e);
        EXPECT_EQ(numbersOf(a->GetAnnotDict().get("CL")), cl);
        EXPECT_EQ(a->GetAnnotDict().get("DA").toBytes(), da);
        EXPECT_EQ(a->GetBorderColor(), MakeColorRef(255, 0, 0));
    }
    // The callout is pulled onto its page: start clamped, box beside it, rectangle inside.
    CPDE_FreeTextAnnot* callout = all[2];
    // This replaces the producer's blue square and lays the callout out anew, which is when its
    // start is brought back from x 320 to the page.
    callout->RegenerateAppearance(0, nullptr);
    qx::pdfcore::Point start;
    callout->GetCalloutStart(&start);
    const Rect page = callout->GetPageBox();
    EXPECT_LE(start.x, page.x1);
    const Rect r = callout->GetRect();
    // The 0.01 allows for float rounding at the page's edges.
    EXPECT_GE(r.x0, page.x0 - 0.01f);
    EXPECT_LE(r.x1, page.x1 + 0.01f);
    EXPECT_GE(r.y0, page.y0 - 0.01f);
    // A line operator followed by a stroke is the leader line. The producer's stream ended in a
    // rectangle and a stroke, so this text can come from the new appearance alone.
    EXPECT_TRUE(callout->GetAnnotDict().get("AP").get("N").readDecoded().contains(" l S\n"));
    all[1]->RegenerateAppearance(0, nullptr);

    module->GetCurrentFormat()->fontSize = 14.5f;
    // The changes above were made straight on the annotations, so the document is marked as
    // modified before it is saved.
    doc->SetModified();
    const QByteArray saved = saveAs(program, path);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    program.Stop();

    // A new start reads the whole format back, "UnderLine" included.
    ASSERT_TRUE(program.Start());
    // The store is read in a new run, so the values have gone through the stored settings and are
    // not left over from the first run's memory. Numbers are kept as text, 14.5 with three
    // decimals.
    IReader_RegistryManager* store = program.Host()->GetRegistryManager();
    const QString section = QString::fromLatin1(kFreeTextFormatSection);
    EXPECT_EQ(
        store->GetProfileString(section, QStringLiteral("FontSize"), {}), QStringLiteral("14.500"));
    EXPECT_EQ(
        store->GetProfileString(section, QStringLiteral("Underline"), {}), QStringLiteral("0"));
    // 255 is 0x0000FF, pure red in a COLORREF, whose lowest byte is red.
    EXPECT_EQ(
        store->GetProfileString(section, QStringLiteral("BorderColor"), {}), QStringLiteral("255"));
    // 14.5 has an exact binary form, so the float can be compared without a tolerance.
    EXPECT_EQ(GetFreeTextModule(program.Host())->GetCurrentFormat()->fontSize, 14.5f);
    program.Stop();
}

// The three kinds are made without their tools, straight through CreateFreeTextAnnot, which tests
// creation, undo and saving apart from the mouse handling.
TEST(ProgramFreeText, NewFreeTextOfEachKindShowsUndoesRedoesAndSurvivesSave)
{
    ProgramFixture program;
    const QString path = openOnePage(program, true);
    ASSERT_FALSE(path.isEmpty());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    IPDE_PageView* pv = page->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    FreeTextFormat* format = module->GetCurrentFormat();
    // This size shows how the number gets into "DA": it is expected as 11.25 below, where rounding
    // to two places would give 11.26.
    format->fontSize = 11.256f;
    IPDE_Undo* undo = GetUndoInterface(host);
    ASSERT_NE(undo, nullptr);
    // The picture is taken before anything is added, so a difference later comes from the new free
    // text.
    const QImage before = program.PageWindow()->grab().toImage();

    // A kind to make, with its point on the page and the name its undo step must have. The
    // rectangle is filled in for the callout, where the point is the tip and the rectangle the
    // box.
    struct Made {
        FreeTextKind kind;
        QPoint at;
        FreeTextClientRect rect;
        const char* undoName;
    };
    // Upper left corner of the callout's box in window pixels. box1 is the lower right one: its
    // page y is smaller, its window y larger.
    const QPoint box0 = program.ClientPoint(0, 150, 120);
    const QPoint box1 = program.ClientPoint(0, 260, 60);
    const Made made[] = {
        {FreeTextKind::TextBox, program.ClientPoint(0, 60, 200), {}, "Add text box"},
        {FreeTextKind::Typewriter, program.ClientPoint(0, 60, 160), {}, "Add text"},
        {FreeTextKind::Callout, program.ClientPoint(0, 40, 60),
            {box0.x(), box0.y(), box1.x(), box1.y()}, "Add text callout"},
    };
    std::vector<Object> dicts;
    // The callout comes last. The code below relies on this order when it reads index 2 and when
    // the first Undo is expected to remove the callout.
    for (const Made& m : made) {
        CPDE_FreeTextAnnot* a = CreateFreeTextAnnot(
            pv, m.at, m.kind, format, m.rect, QStringLiteral("Hello free text"), 1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetKind(), m.kind);
        EXPECT_TRUE(a->GetAnnotDict().get("DA").toBytes().contains(" 11.25 Tf"))
            << a->GetAnnotDict().get("DA").toBytes().constData();
        // The default of -1 tells a missing entry from a stored 0, so "Rotate" has to be written
        // even on an upright page.
        EXPECT_EQ(a->GetAnnotDict().get("Rotate").toInt(-1), 0);
        EXPECT_EQ(a->GetAnnotDict().get("F").toInt(), 4);
        ASSERT_TRUE(a->GetAnnotDict().get("AP").get("N").isStream());
        // The dictionaries are kept rather than the annotation pointers. After Undo and Redo the
        // page is searched by dictionary, which does not depend on the annotation object staying
        // the same.
        dicts.push_back(a->GetAnnotDict());
        // The step is added here by the test, once the annotation is complete, and its name has to
        // follow from the annotation's kind.
        undo->AddItem(doc, new CPDE_FreeTextAnnotUndo_Create(page, a->GetAnnotDict(), Object()), 0);
        EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QString::fromLatin1(m.undoName));
    }
    ASSERT_EQ(freeTextsOf(doc).size(), 3u);
    CPDE_FreeTextAnnot* created = freeTextsOf(doc)[2];
    qx::pdfcore::Point start;
    created->GetCalloutStart(&start);
    EXPECT_TRUE(created->HasCalloutKnee());

    // A repaint is asked for and waited for before the second picture, or it could still show the
    // page without the additions.
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    const QImage shown = program.PageWindow()->grab().toImage();
    EXPECT_NE(shown, before) << "the page window shows the new free text";

    // Edit > Undo removes the last one, Redo brings it back.
    CMainFrame* frame = program.MainFrame();
    // One Undo takes back the callout alone, and Redo has to bring back an annotation with the
    // very same dictionary.
    frame->OnCommand(kCmdEditUndo);
    EXPECT_EQ(freeTextsOf(doc).size(), 2u);
    EXPECT_EQ(page->FindAnnotByDict(dicts[2]), nullptr);
    frame->OnCommand(kCmdEditRedo);
    EXPECT_EQ(freeTextsOf(doc).size(), 3u);
    EXPECT_NE(page->FindAnnotByDict(dicts[2]), nullptr);

    const QByteArray saved = saveAs(program, path);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // Differences that gs reports are passed over; those of the other renderers count.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    program.Stop();

    // Reopened, the three keep their appearance streams and kinds.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    std::vector<CPDE_FreeTextAnnot*> again = freeTextsOf(program.ActiveView()->GetDocFacade());
    ASSERT_EQ(again.size(), 3u);
    // "BT" opens a text object, so each stream still holds real text after reopening.
    for (CPDE_FreeTextAnnot* a : again)
        EXPECT_TRUE(a->GetAnnotDict().get("AP").get("N").readDecoded().contains("BT\n"));
    program.Stop();
}

// Builds the edit by hand instead of opening it through a handler, which allows focus to be given
// and taken away step by step.
TEST(ProgramFreeText, AnInPlaceEditSpellChecksAndTakesInputMethodText)
{
    ProgramFixture program;
    const QString path = openOnePage(program, false);
    ASSERT_FALSE(path.isEmpty());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(program.Host());
    CPDE_FreeTextAnnot* a = CreateFreeTextAnnot(pv, program.ClientPoint(0, 60, 200),
        FreeTextKind::TextBox, module->GetCurrentFormat(), {}, QString(), 1);
    ASSERT_NE(a, nullptr);

    // The test owns this edit and no handler knows of it, so the test also has to end it.
    auto owned = std::make_unique<CPDE_FreeTextAnnotEdit>(pv, a, true);
    CPDE_FreeTextAnnotEdit& host = *owned;
    CPDE_FreeTextAnnotEditEx* widget = host.GetWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->HasFlag(PES_SPELLCHECK));
    // The checker travels in the creation parameters of the edit window. The cast makes sure that
    // it is the one for annotations.
    auto* checker = dynamic_cast<CPDE_AnnotSpellCheck*>(widget->GetCreationParam().pSpellCheck);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetLanguageName(), QStringLiteral("ANNOT"));

    auto* method = dynamic_cast<CPDE_InputMethod*>(pv->GetInputMethod());
    ASSERT_NE(method, nullptr);
    // Focus is given by a direct call, since there was no click. It registers the bridge with the
    // page view's input method, and the bridge leads back to this very edit window.
    host.OnSetFocus(widget);
    auto* bridge = dynamic_cast<CPDE_AnnotEditInputMethod*>(method->GetHandler());
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->GetEdit(), widget);
    QInputMethodEvent event;
    // A commit string is what an input method sends when a composition is finished. The event goes
    // to the page window, and the text must arrive in the edit by way of the bridge.
    event.setCommitString(QStringLiteral("Ab"));
    QApplication::sendEvent(program.PageWindow(), &event);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(widget->GetText(), QStringLiteral("Ab"));
    host.OnKillFocus(widget);
    // Losing the focus has to take the bridge out again, so that the input method does not go on
    // pointing to an edit that is about to end.
    EXPECT_EQ(method->GetHandler(), nullptr);
    owned.reset();  // the edit ends before its page view
    program.Stop();
}

// The Textbox button and real events on the page window: drag a box, type lines into it, commit
// by a click outside, open it again by a double click at a character, resize it by a grip, move
// it, Save and reopen.
TEST(ProgramFreeText, ATextBoxIsDrawnTypedCommittedResizedMovedAndSaved)
{
    std::vector<QStringList> events;  // outlives the program, whose collector writes it
    ProgramFixture program;
    const QString path = openOnePage(program, true);
    ASSERT_FALSE(path.isEmpty());
    CPE_AppImpl* host = program.Host();
    // With the setting at 0 the Textbox tool hands over to "Annot" after one box. The later clicks
    // and drags need that, or they would draw new boxes.
    host->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 0);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    CPDE_FreeTextAnnotTBAnnotHandler* boxes = module->GetHandler()->GetTextBoxHandler();
    ASSERT_NE(boxes, nullptr);
    // The Comment row's button, clicked on the tool pane.
    qx::test::clickToolPaneButton(program, "Comment", false);
    qx::test::clickToolPaneButton(program, "Textbox", false);
    ASSERT_EQ(host->GetCurrentTool(), module->GetTextBoxTool());
    EXPECT_EQ(host->GetCurrentTool()->GetName(), QByteArray("Textbox"));

    // A box one line high.
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    // The drag starts at the lower right and ends at the upper left. The box covers x 60 to 200
    // and y 322 to 340, so it is 140 wide and 18 high.
    program.Drag(program.ClientPoint(0, 200, 322), program.ClientPoint(0, 60, 340));
    std::vector<CPDE_FreeTextAnnot*> made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 1u);
    CPDE_FreeTextAnnot* box = made[0];
    EXPECT_EQ(box->GetKind(), FreeTextKind::TextBox);
    EXPECT_EQ(box->GetKindName(), QByteArray("TextBox"));
    const Rect drawn = box->GetRect();
    EXPECT_NEAR(drawn.x0, 60, 1.5) << "a reversed drag gives the same box";
    EXPECT_NEAR(drawn.y1, 340, 1.5);
    ASSERT_TRUE(boxes->IsEditing(box)) << "the new box is open for typing";
    EXPECT_EQ(doc->GetSelectionHandlerName(), QByteArray("FreeTextSelectHandler_TB"));
    EXPECT_EQ(host->GetCurrentTool()->GetName(), QByteArray("Annot")) << "Keep Tool Selected 0";
    // The creation has its own step even though the edit is already open; the typing will be
    // another one on top.
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add text box"));

    ASSERT_NE(GetDataCollector(), nullptr);
    // The sink is added after the box was made, so the list catches just what the edit reports.
    // The comparison further down expects exactly one event.
    GetDataCollector()->AddSink(new qx::test::UsageEventLog(&events));

    // Six lines: the box grows downward only, its top and sides stay; the caret stays inside
    // the live box on the line typed last.
    CPDE_FreeTextAnnotEdit* edit = boxes->GetEdit();
    // The live rectangle before any typing. The growth of the box is measured against it.
    const Rect start = edit->GetContentPageRect();
    CPWL_Caret* caret = edit->GetWidget()->GetCaretWindow();
    ASSERT_NE(caret, nullptr);
    const char* lines[] = {"one", "two", "three", "four", "five", "six"};
    Rect lastCaret;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(lines[i]);
        // Return comes before each line but the first, which gives five breaks for six lines and
        // no empty line at the end.
        if (i)
            program.Key(Qt::Key_Return);
        QTest::keyClicks(program.PageWindow(), QString::fromLatin1(lines[i]));
        ProgramFixture::ProcessEvents();
        const Rect live = edit->GetContentPageRect();
        EXPECT_TRUE(caret->IsVisible());
        // The caret's rectangle is in the edit's own coordinates and is mapped to page units, so
        // it can be compared with the live box.
        const Rect at = edit->GetEditMatrix().map(caret->GetCaretRect());
        EXPECT_GT(at.y1 - at.y0, 5) << "a caret of the line's height";
        EXPECT_GE(at.x0, live.x0);
        EXPECT_LE(at.x1, live.x1);
        EXPECT_GE(at.y0, live.y0) << "the caret lies inside the live box";
        EXPECT_LE(at.y1, live.y1);
        if (i) {
            // Page y falls from line to line, so the top of the caret must be at or below the
            // bottom of the last one. One unit of overlap is let through.
            EXPECT_LE(at.y1, lastCaret.y0 + 1) << "the caret follows onto the new line";
        }
        // The dragged height holds one line, so the second one is the first that must enlarge the
        // box. GetLastBoxRect has to show that the larger box was also used for the repaint.
        if (i == 1) {
            EXPECT_LT(live.y0, start.y0 - 5) << "the second line grows the box downward";
            EXPECT_LT(boxes->GetLastBoxRect().y0, drawn.y0) << "the live box is repainted larger";
        }
        lastCaret = at;
    }
    ASSERT_TRUE(boxes->IsEditing(box));
    // The open edit separates paragraphs with a carriage return and a line feed. The committed
    // "Contents" checked below has the carriage return alone.
    EXPECT_EQ(edit->GetPlainText(), QStringLiteral("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix"));
    const Rect grown = edit->GetContentPageRect();
    // The top and both sides stay where they were before the typing; y0 alone may move, and
    // downwards.
    EXPECT_NEAR(grown.y1, start.y1, 0.01);
    EXPECT_NEAR(grown.x0, start.x0, 0.01);
    EXPECT_NEAR(grown.x1, start.x1, 0.01);
    EXPECT_LT(grown.y0, start.y0 - 5) << "six lines need more than the dragged height";
    // The open edit has an undo stack of its own, and this reads the step from there. The
    // document's stack gets its "Typing" step with the commit.
    EXPECT_EQ(currentUndoStepName(host, doc), QStringLiteral("Typing"));
    // Typing commits nothing: a rich text made from the old contents may be there, not the new.
    const Object typedRc = box->GetAnnotDict().get("RC");
    EXPECT_TRUE(typedRc.isNull() || !typedRc.toText().contains(QStringLiteral("three")))
        << "typing leaves the dictionary alone";
    EXPECT_FALSE(box->GetAnnotDict().get("Contents").toText().contains(QStringLiteral("three")));

    // A click outside commits: RC, Contents and one "Typing" step, named on the Edit menu.
    program.Click(program.ClientPoint(0, 250, 60));
    EXPECT_FALSE(boxes->HasEdit());
    EXPECT_TRUE(box->GetAnnotDict().get("RC").toText().contains(QStringLiteral("six")));
    EXPECT_EQ(box->GetContents(), QStringLiteral("one\rtwo\rthree\rfour\rfive\rsix"));
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Typing"));
    // The ampersand marks the shortcut letter in the menu text.
    EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditUndo), QStringLiteral("&Undo Typing"));
    EXPECT_LT(box->GetRect().y0, drawn.y0 - 5) << "the committed box holds all lines";
    EXPECT_TRUE(box->GetAnnotDict().get("AP").get("N").readDecoded().contains("(six)"));
    // The end of the edit is counted by kind, without the words typed.
    EXPECT_EQ(events,
        (std::vector<QStringList> {{QStringLiteral("Textbox"), QStringLiteral("Edit"), {}}}));

    // A double click on the third line opens the edit with the caret there.
    Rect text;
    // The text rectangle gives the left and upper edge of the lines for the double click below.
    box->GetTextRect(&text);
    // The live box held six lines, so a sixth of its height is about one line. Going down 2.5 of
    // them from the top lands in the middle of the third line.
    const float lineHeight = (grown.y1 - grown.y0) / 6;
    const QPoint third = program.ClientPoint(0, text.x0 + 2, text.y1 - 2.5f * lineHeight);
    QTest::mouseMove(program.PageWindow(), third);
    program.DoubleClick(third);
    ASSERT_TRUE(boxes->IsEditing(box));
    // The X shows where the caret was set. Further down it has to be in the third line, at
    // whichever character, and the number of lines must still be six.
    QTest::keyClicks(program.PageWindow(), QStringLiteral("X"));
    ProgramFixture::ProcessEvents();
    program.Key(Qt::Key_Escape);
    EXPECT_FALSE(boxes->HasEdit()) << "Esc commits";
    const QStringList after = box->GetContents().split(u'\r');
    ASSERT_EQ(after.size(), 6);
    EXPECT_TRUE(after[2].contains(u'X')) << box->GetContents().toStdString();
    EXPECT_EQ(doc->GetFocusAnnot(), box) << "Esc leaves the box selected and focused";

    // The bottom-right grip resizes ("Change text box"); a drag of the middle moves it
    // without changing its size ("Move text box").
    const Rect before = box->GetRect();
    // The lower right corner is x1 and y0 in page coordinates. A drag of 30 right and 20 down
    // therefore raises x1 and lowers y0.
    const QPoint corner = program.ClientPoint(0, before.x1, before.y0);
    program.Drag(corner, corner + QPoint(30, 20));
    const Rect resized = box->GetRect();
    EXPECT_GT(resized.x1, before.x1 + 10);
    EXPECT_LT(resized.y0, before.y0 - 5);
    // The opposite corner has to hold still during a resize, up to half a unit of pixel rounding.
    EXPECT_NEAR(resized.x0, before.x0, 0.5);
    EXPECT_NEAR(resized.y1, before.y1, 0.5);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change text box"));
    const QPoint middle =
        program.ClientPoint(0, (resized.x0 + resized.x1) / 2, (resized.y0 + resized.y1) / 2);
    // This click selects the box without a drag, so the drag after it acts on a selected box.
    program.Click(middle);
    program.Drag(middle, middle + QPoint(40, 0));
    const Rect moved = box->GetRect();
    // The tolerance is far below the size of a pixel: a move has to carry the size over and not
    // work it out again from rounded window points.
    EXPECT_NEAR(moved.x1 - moved.x0, resized.x1 - resized.x0, 1e-3) << "a move keeps the width";
    EXPECT_NEAR(moved.y1 - moved.y0, resized.y1 - resized.y0, 1e-3);
    EXPECT_GT(moved.x0, resized.x0 + 10);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Move text box"));

    // On whole points, so that the renderers' smoothing of the border agrees.
    module->GetHandler()->SetAnnotRect(doc->GetPage(0)->GetPageView(0), box,
        {std::round(moved.x0), std::round(moved.y0), std::round(moved.x1), std::round(moved.y1)},
        11);
    // The values to compare after reopening are read after the rounding above and before Stop,
    // when the box object is still there.
    const Rect placed = box->GetRect();
    const QString contents = box->GetContents();
    const QByteArray saved = saveAs(program, path);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    program.Stop();

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    std::vector<CPDE_FreeTextAnnot*> again = freeTextsOf(program.ActiveView()->GetDocFacade());
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->GetContents(), contents);
    const Rect reopened = again[0]->GetRect();
    EXPECT_NEAR(reopened.x0, placed.x0, 0.01);
    EXPECT_NEAR(reopened.y1, placed.y1, 0.01);
    program.Stop();
}

// Uses one box and changes the tool around it, so a differing answer can come from the current
// tool alone.
TEST(ProgramFreeText, TheHandlerIsInteractiveOnlyUnderTheHandTheSelectionAndTheFreeTextTools)
{
    ProgramFixture program;
    const QString path = openOnePage(program, false);
    ASSERT_FALSE(path.isEmpty());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    CPDE_FreeTextAnnot* box = CreateFreeTextAnnot(pv, program.ClientPoint(0, 60, 200),
        FreeTextKind::TextBox, module->GetCurrentFormat(), {}, QStringLiteral("box"), 0);
    ASSERT_NE(box, nullptr);
    // The tool to make current and the answer expected of the handler.
    const struct {
        const char* tool;
        BOOL interactive;
    } cases[] = {
        {"Hand", 1},
        {"Annot", 1},
        {"Typewriter", 1},
        {"Textbox", 1},
        {"Callout", 1},
        {"Select Text", 0},
        {"Line", 0},
        {"Ellipse", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tool);
        host->SetCurrentToolByName(c.tool, 0);
        ASSERT_NE(host->GetCurrentTool(), nullptr);
        // Makes sure that the switch by name took place; otherwise the answer below would be that
        // of the tool before.
        ASSERT_EQ(host->GetCurrentTool()->GetName(), QByteArray(c.tool));
        EXPECT_EQ(module->GetHandler()->IsInteractive(box), c.interactive) << c.tool;
    }
    program.Stop();
}

// The Textbox tool's rubber band outlives a release off the page; a grip resize stops at the
// box's minimum plus one pixel; a cloudy box is resized by its inner frame and keeps its cloud
// margins outside it.
TEST(ProgramFreeText, TheRubberBandOutlivesAnOffPageReleaseAndGripsKeepTheLimitsAndTheCloud)
{
    ProgramFixture program;
    const QString path = openOnePage(program, true);
    ASSERT_FALSE(path.isEmpty());
    CPE_AppImpl* host = program.Host();
    // At 0 the tool gives way after the first box, so the grips can be dragged afterwards without
    // drawing another one.
    host->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 0);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    CPDE_FreeTextAnnotTBAnnotHandler* boxes = module->GetHandler()->GetTextBoxHandler();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("Comment", "FreeText", "Textbox");
    ASSERT_NE(button, nullptr);
    button->onExecute(button->userData);
    IPDE_Tool* tool = module->GetTextBoxTool();
    ASSERT_EQ(host->GetCurrentTool(), tool);

    QWidget* window = program.PageWindow();
    // Sends single mouse events, because the release, the moves without a button and the second
    // release have to be placed one by one, which a whole drag does not allow. A move names no
    // button of its own; the buttons argument is the state after the event, so a release passes
    // none.
    auto send = [&](QEvent::Type type, const QPoint& pt, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pt, window->mapToGlobal(pt), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(window, &e);
        ProgramFixture::ProcessEvents();
    };
    qx::pdfcore::IntRect page;
    pv->GetPageRect(page);
    // The point is 20 pixels left of the page at half its height.
    const QPoint off(page.x0 - 20, (page.y0 + page.y1) / 2);
    // The point has to be off the page but still inside the window; without a margin that wide
    // beside the page the case would not be the one meant.
    ASSERT_TRUE(window->rect().contains(off));
    const QPoint from = program.ClientPoint(0, 60, 340);
    const QPoint to = program.ClientPoint(0, 200, 280);
    QTest::mouseMove(window, from);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, off, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, off, Qt::NoButton);
    auto* annots = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host));
    ASSERT_NE(annots, nullptr);
    EXPECT_TRUE(tool->IsTracking()) << "released off the page, the band goes on";
    EXPECT_FALSE(annots->GetHandlerMgr()->DragMark().Outline().isEmpty());
    EXPECT_TRUE(freeTextsOf(doc).empty());
    // No button is held from here on. The band follows the bare mouse, and the next release over
    // the page finishes the box without a new press.
    send(QEvent::MouseMove, to, Qt::NoButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_FALSE(tool->IsTracking());
    EXPECT_TRUE(annots->GetHandlerMgr()->DragMark().Outline().isEmpty());
    std::vector<CPDE_FreeTextAnnot*> made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 1u);
    CPDE_FreeTextAnnot* box = made[0];
    const Rect drawn = box->GetRect();
    // The band must still start at the first press: going off the page may not move its anchor.
    EXPECT_NEAR(drawn.x0, 60, 1.5) << "the band runs from the press";
    EXPECT_NEAR(drawn.y1, 340, 1.5);
    EXPECT_NEAR(drawn.x1, 200, 1.5);
    ASSERT_TRUE(boxes->IsEditing(box));
    program.Key(Qt::Key_Escape);
    ASSERT_FALSE(boxes->HasEdit());

    // The bottom-right grip dragged past the top-left corner: the minimum plus one pixel.
    using qx::freetext::deviceOf;
    const Rect r = box->GetRect();
    const float minW = box->GetMinWidth(), minH = box->GetMinHeight();
    // The minimum size is converted to pixels at the box's own position. The drag works in whole
    // pixels, so the limit is compared in pixels as well.
    const qx::pdfcore::IntRect least = deviceOf(pv, {r.x0, r.y0, r.x0 + minW, r.y0 + minH});
    const QPoint corner = program.ClientPoint(0, r.x1, r.y0);
    // The target is 30 units beyond the opposite corner. Without the limit the box would collapse
    // or turn inside out.
    program.Drag(corner, program.ClientPoint(0, r.x0 - 30, r.y1 + 30));
    const qx::pdfcore::IntRect smallest = deviceOf(pv, box->GetRect());
    // If the minimum comes to 40 pixels, the box has to stop at 41.
    EXPECT_EQ(smallest.width(), least.width() + 1);
    EXPECT_EQ(smallest.height(), least.height() + 1);
    EXPECT_NEAR(box->GetRect().x0, r.x0, 0.5) << "the opposite corner stays";
    EXPECT_NEAR(box->GetRect().y1, r.y1, 0.5);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change text box"));

    // A cloudy box: its grips sit on the inner frame; the bottom-right one grows that frame
    // by the drag and "Rect" by the cloud's margins around it, written back as "RD".
    CPDE_FreeTextAnnot* cloud = CreateFreeTextAnnot(pv, program.ClientPoint(0, 60, 200),
        FreeTextKind::TextBox, module->GetCurrentFormat(), {}, QStringLiteral("cloud"), 0);
    ASSERT_NE(cloud, nullptr);
    cloud->SetBorderTypeIndex(8);
    // The differences start at 1 on each side, so values above 1 at the end prove that they were
    // written anew. The style and the differences are set first, as the appearance and the inner
    // frame are worked out from them.
    cloud->SetRD({1, 1, 1, 1});
    cloud->RegenerateAppearance(0, nullptr);
    ASSERT_TRUE(cloud->IsCloudy());
    // The inner frame is read after the regeneration, when the cloud's margins have been applied.
    const Rect inner = cloud->GetInnerRect();
    const QPoint centre =
        program.ClientPoint(0, (inner.x0 + inner.x1) / 2, (inner.y0 + inner.y1) / 2);
    // A single click selects the box and must not open it for typing. The grip is dragged after
    // that.
    program.Click(centre);
    ASSERT_TRUE(cloud->IsSelected());
    ASSERT_FALSE(boxes->HasEdit());
    const QPoint grip = program.ClientPoint(0, inner.x1, inner.y0);
    program.Drag(grip, grip + QPoint(40, 30));
    const Rect innerAfter = cloud->GetInnerRect();
    float gx = 0, gy = 0, ex = 0, ey = 0;
    // Both ends of the drag are converted to page units, so the expected growth follows from the
    // view itself and not from an assumed scale.
    pv->DevicePointToPage(grip.x(), grip.y(), &gx, &gy);
    pv->DevicePointToPage(grip.x() + 40, grip.y() + 30, &ex, &ey);
    EXPECT_NEAR(innerAfter.x1 - inner.x1, ex - gx, 1.5) << "the inner frame follows the grip";
    EXPECT_NEAR(innerAfter.y0 - inner.y0, ey - gy, 1.5);
    EXPECT_NEAR(innerAfter.x0, inner.x0, 1.0);
    EXPECT_NEAR(innerAfter.y1, inner.y1, 1.0);
    Rect expected;
    // Works out the outer rectangle that belongs to the new inner frame. "Rect" must agree with
    // it, so the margins are added around the frame and not scaled with the drag.
    cloud->RectFromTextRect(&expected, innerAfter, 0);
    const Rect outer = cloud->GetRect();
    EXPECT_NEAR(outer.x0, expected.x0, 0.01);
    EXPECT_NEAR(outer.y0, expected.y0, 0.01);
    EXPECT_NEAR(outer.x1, expected.x1, 0.01);
    EXPECT_NEAR(outer.y1, expected.y1, 0.01);
    Rect rd;
    cloud->GetRD(&rd);
    EXPECT_GT(rd.x0, 1) << "the cloud's margins, not the old differences";
    EXPECT_GT(rd.x1, 1);
    EXPECT_GT(rd.y0, 1);
    EXPECT_GT(rd.y1, 1);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change text box"));
    program.Stop();
}

// Keys, the inner undo and the format changes of an open edit, on the real page window.
TEST(ProgramFreeText, AnOpenTextBoxCommitsByKeysUndoesStepwiseAndTakesFormatChanges)
{
    // The parts share one document and its undo stack, and several of them count steps or expect a
    // certain step on top. A step added in between would change the results further down.
    ProgramFixture program;
    const QString path = openOnePage(program, true);
    ASSERT_FALSE(path.isEmpty());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    IPDE_PageView* pv = page->GetPageView(0);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    CPDE_FreeTextAnnotHandler* handler = module->GetHandler();
    CPDE_FreeTextAnnotTBAnnotHandler* boxes = handler->GetTextBoxHandler();
    IPDE_Undo* undo = GetUndoInterface(host);
    // Under "Annot" the free text handler is interactive, so the click on another box later in the
    // test reaches it.
    host->SetCurrentToolByName("Annot", 0);
    // Makes an empty text box and adds its creation step. The step matters for the second box,
    // whose creation has to be undone after its edit is dropped.
    auto make = [&](float x, float y) {
        CPDE_FreeTextAnnot* a = CreateFreeTextAnnot(pv, program.ClientPoint(0, x, y),
            FreeTextKind::TextBox, module->GetCurrentFormat(), {}, QString(), 1);
        undo->AddItem(doc, new CPDE_FreeTextAnnotUndo_Create(page, a->GetAnnotDict(), Object()), 0);
        return a;
    };
    auto type = [&](const QString& text) {
        QTest::keyClicks(program.PageWindow(), text);
        ProgramFixture::ProcessEvents();
    };

    // Ctrl+Enter commits; Enter alone is a paragraph break.
    CPDE_FreeTextAnnot* first = make(40, 300);
    ASSERT_TRUE(handler->BeginEditIfAllowed(pv, first));
    type(QStringLiteral("ab"));
    program.Key(Qt::Key_Return);
    type(QStringLiteral("c"));
    ASSERT_TRUE(boxes->IsEditing(first));
    // With Ctrl the key ends the edit and adds no break: the contents are "ab", one carriage
    // return and "c", with nothing after it.
    program.Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(boxes->HasEdit());
    EXPECT_EQ(first->GetContents(), QStringLiteral("ab\rc"));

    // An unchanged edit rebuilds the appearance, adds no step and keeps "M": an appearance
    // removed or altered beforehand comes back as the commit made it.
    const QString lastStep = qx::test::nextUndoStepName(host, doc);
    // The count, the name of the last step, the date and the stream are taken down first, because
    // the loop below must leave all four as they are.
    const int stepsBeforeUnchanged = qx::test::undoStepCount(host, doc);
    const QByteArray date = first->GetAnnotDict().get("M").toBytes();
    const QByteArray generated = first->GetAnnotDict().get("AP").get("N").readDecoded();
    ASSERT_TRUE(generated.contains("(ab)")) << generated.constData();
    const Document& pdf = *doc->GetPDFDocument();
    // The states of the appearance before the edit is opened. The altered one puts in a blue
    // square that has no text at all.
    const struct {
        const char* what;
        std::function<void()> spoil;
    } spoilt[] = {
        {"kept", [] {}},
        {"removed", [&] { first->GetAnnotDict().remove("AP"); }},
        {"altered",
            [&] {
                Object n = Object::newStream(pdf, "0 0 1 RG 1 w 0 0 10 10 re S");
                n.set("BBox", numbers(pdf, {0, 0, 10, 10}));
                n.set("Subtype", Object::name("Form"));
                Object ap = Object::newDictionary(pdf);
                ap.set("N", n);
                first->GetAnnotDict().set("AP", ap);
            }},
    };
    for (const auto& c : spoilt) {
        SCOPED_TRACE(c.what);
        c.spoil();
        // The edit is opened and closed without a key typed into it. The stream must then equal
        // the committed one byte for byte, which also gives the next case a sound start.
        ASSERT_TRUE(handler->BeginEditIfAllowed(pv, first));
        program.Key(Qt::Key_Escape);
        EXPECT_FALSE(boxes->HasEdit());
        ASSERT_TRUE(first->GetAnnotDict().get("AP").get("N").isStream());
        EXPECT_EQ(first->GetAnnotDict().get("AP").get("N").readDecoded(), generated);
        EXPECT_EQ(qx::test::undoStepCount(host, doc), stepsBeforeUnchanged);
        EXPECT_EQ(qx::test::nextUndoStepName(host, doc), lastStep);
        EXPECT_EQ(first->GetAnnotDict().get("M").toBytes(), date);
    }

    // A locked box is never opened.
    CPDE_FreeTextAnnot* locked = make(40, 200);
    // 4 is Print and 128 is Locked among the PDF annotation flags.
    locked->SetFlags(4 | 128);
    EXPECT_FALSE(handler->BeginEditIfAllowed(pv, locked));
    EXPECT_FALSE(boxes->HasEdit());

    // Undo steps one engine group at a time, then drops the edit unwritten and goes on with
    // the document's previous step (the creation of that box).
    CPDE_FreeTextAnnot* second = make(160, 300);
    const Object secondDict = second->GetAnnotDict();
    ASSERT_TRUE(handler->BeginEditIfAllowed(pv, second));
    type(QStringLiteral("x"));
    program.Key(Qt::Key_Return);
    type(QStringLiteral("y"));
    // The pointer is good while the edit is open. It is read twice more below and left alone once
    // the loop may have dropped the edit.
    CPDE_FreeTextAnnotEdit* edit = boxes->GetEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->GetPlainText(), QStringLiteral("x\r\ny"));
    // The three entries are undone in reverse order: first the y, then the paragraph break, which
    // leaves x alone.
    undo->Undo(doc);
    EXPECT_EQ(edit->GetPlainText(), QStringLiteral("x\r\n"));
    undo->Undo(doc);
    EXPECT_EQ(edit->GetPlainText(), QStringLiteral("x"));
    // The rest of the engine's groups (the first character also set the paragraph's alignment).
    int steps = 0;
    // The limit of 5 keeps the test from running forever if the edit is not dropped. Up to three
    // rounds are accepted: the x, the alignment set with it, and the Undo that finds the inner
    // stack empty.
    while (boxes->HasEdit() && steps < 5) {
        // As long as the edit is open its annotation has to stay on the page; the creation may go
        // with the last round and not before.
        EXPECT_NE(page->FindAnnotByDict(secondDict), nullptr) << steps;
        undo->Undo(doc);
        ++steps;
    }
    EXPECT_LE(steps, 3);
    EXPECT_FALSE(boxes->HasEdit()) << "the exhausted inner undo drops the edit";
    EXPECT_EQ(page->FindAnnotByDict(secondDict), nullptr) << "then the creation is undone";
    // With the second box gone, the step on top is the creation of the locked box, which has the
    // same name.
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add text box"));

    // During an edit the property tools report to the edit: the opacity writes "CA" at once
    // as a step of its own; afterwards the earlier receiver has them back.
    IPDE_PropertyTools* property = GetPropertyTools(host);
    ASSERT_NE(property, nullptr);
    // The receiver in place before the edit is remembered, because both ways of ending an edit,
    // the commit and the cancel, have to put it back.
    IPDE_PropertyToolsNotify* earlier = property->GetNotify();
    ASSERT_NE(earlier, boxes->GetPropertyNotify());
    ASSERT_TRUE(handler->BeginEditIfAllowed(pv, first));
    ASSERT_EQ(property->GetNotify(), boxes->GetPropertyNotify());
    const int stepsBefore = qx::test::undoStepCount(host, doc);
    // The value is a percentage, so 60 is stored as 0.6 in "CA".
    property->GetNotify()->OnOpacityChanged(60);
    EXPECT_NEAR(first->GetAnnotDict().get("CA").toReal(), 0.6, 1e-6);
    EXPECT_EQ(qx::test::undoStepCount(host, doc), stepsBefore + 1);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Opacity"));
    ASSERT_TRUE(boxes->IsEditing(first));
    program.Key(Qt::Key_Escape);
    EXPECT_FALSE(boxes->HasEdit());
    EXPECT_EQ(property->GetNotify(), earlier);
    // Dropped the same way when the edit is cancelled.
    ASSERT_TRUE(handler->BeginEditIfAllowed(pv, first));
    EXPECT_EQ(property->GetNotify(), boxes->GetPropertyNotify());
    // Cancelling leaves by another path than Esc, so the return of the receiver is checked for it
    // separately.
    boxes->CancelEdit();
    EXPECT_EQ(property->GetNotify(), earlier);

    // Format changes through the toolbar's receiver during an edit.
    ASSERT_TRUE(handler->BeginEditIfAllowed(pv, first));
    CPDE_FreeTextAnnotFormatToolsNotify* notify = boxes->GetFormatNotify();
    ASSERT_NE(notify, nullptr);
    FreeTextFormat* format = module->GetCurrentFormat();
    // The calls are tried in a row on the same format. A subscript with 2 changes nothing, a
    // superscript with 5 sets the type to 1, and a subscript with 1 then replaces it by 2. So 0 is
    // normal, 1 is raised and 2 is lowered text.
    notify->SetSubscript(2);
    EXPECT_EQ(format->scriptType, 0) << "subscript only for flag 1";
    notify->SetSuperscript(5);
    EXPECT_EQ(format->scriptType, 1);
    notify->SetSubscript(1);
    EXPECT_EQ(format->scriptType, 2);
    // The 7 is a starting value to tell the two calls apart: the first one must leave it alone,
    // the second one writes 1.
    int flag = 7;
    notify->QueryObjectCommand(1, &flag);
    EXPECT_EQ(flag, 7);
    notify->OnFillColorClicked(&flag);
    EXPECT_EQ(flag, 1);
    // Opacity writes "CA" at once with its own step; the appearance waits for the end.
    const QByteArray appearance = first->GetAnnotDict().get("AP").get("N").readDecoded();
    // The second number is the opacity in percent; 40 becomes 0.4 in "CA". The stream stays the
    // same until the edit ends, which is why it was copied just before.
    notify->ApplyAnnotStyle({0, 40});
    EXPECT_NEAR(first->GetAnnotDict().get("CA").toReal(), 0.4, 1e-6);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Opacity"));
    EXPECT_EQ(first->GetAnnotDict().get("AP").get("N").readDecoded(), appearance);
    ASSERT_TRUE(boxes->IsEditing(first));

    // A click on another free text commits the open edit first.
    const Rect lockedRect = locked->GetRect();
    // The click falls in the middle of the locked box. It ends the open edit, and as a locked box
    // cannot be opened no other edit takes its place.
    program.Click(program.ClientPoint(
        0, (lockedRect.x0 + lockedRect.x1) / 2, (lockedRect.y0 + lockedRect.y1) / 2));
    EXPECT_FALSE(boxes->HasEdit());
    EXPECT_TRUE(first->GetAnnotDict().get("AP").get("N").readDecoded().contains("QelPDFFreetext"))
        << "the appearance carries the new opacity";

    // Without an edit: border colour skips typewriters, each box gets its own step; opacity
    // with nothing selected makes no step.
    CPDE_FreeTextAnnot* writer = CreateFreeTextAnnot(pv, program.ClientPoint(0, 200, 100),
        FreeTextKind::Typewriter, format, {}, QStringLiteral("tw"), 0);
    // With nothing selected the call has no target, so the name of the top step must stay the
    // same.
    doc->ClearSelectedAnnots();
    const QString beforeNone = qx::test::nextUndoStepName(host, doc);
    boxes->SetOpacity(50);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), beforeNone);
    // The order of selection counts: the box selected last gets the last step, and that is the one
    // a single Undo takes back.
    doc->AddSelectedAnnot(first);
    doc->AddSelectedAnnot(writer);
    doc->AddSelectedAnnot(locked);
    const COLORREF writerColor = writer->GetBorderColor();
    const COLORREF lockedColor = locked->GetBorderColor();
    // If the locked box were green already, the change and its undo could not be told apart.
    ASSERT_NE(lockedColor, COLORREF(0x00FF00));
    boxes->SetBorderColor(0x00FF00);
    EXPECT_EQ(first->GetBorderColor(), COLORREF(0x00FF00));
    EXPECT_EQ(locked->GetBorderColor(), COLORREF(0x00FF00));
    EXPECT_EQ(writer->GetBorderColor(), writerColor) << "typewriters have no border";
    // One Undo gives the locked box its colour back and leaves the first box green, so the two
    // changes are separate steps.
    undo->Undo(doc);
    EXPECT_EQ(locked->GetBorderColor(), lockedColor) << "one step per box";
    EXPECT_EQ(first->GetBorderColor(), COLORREF(0x00FF00));

    // The toolbar's fill colour on a selection: typewriters are skipped, each box and callout
    // gets a step of its own.
    const QPoint tail0 = program.ClientPoint(0, 180, 380);
    const QPoint tail1 = program.ClientPoint(0, 280, 340);
    CPDE_FreeTextAnnot* callout =
        CreateFreeTextAnnot(pv, program.ClientPoint(0, 150, 250), FreeTextKind::Callout, format,
            {tail0.x(), tail0.y(), tail1.x(), tail1.y()}, QStringLiteral("co"), 0);
    ASSERT_NE(callout, nullptr);
    doc->AddSelectedAnnot(callout);
    // What an annotation had before the change: whether it was filled, and with which colour.
    // Without a fill the colour stays 0.
    struct Fill {
        CPDE_FreeTextAnnot* annot;
        BOOL had;
        COLORREF color;
    };
    std::vector<Fill> fills;
    // The callout is the fourth entry, which is how fills[3] finds it below.
    for (CPDE_FreeTextAnnot* a : {first, writer, locked, callout}) {
        Fill f {a, 0, 0};
        f.had = a->GetFillColor(&f.color);
        fills.push_back(f);
    }
    const int fillStepsBefore = qx::test::undoStepCount(host, doc);
    notify->SetFillColor(0x00FFFF, 0);
    // Four annotations are selected and the typewriter is skipped, which leaves three steps.
    EXPECT_EQ(qx::test::undoStepCount(host, doc), fillStepsBefore + 3)
        << "first, locked and callout";
    for (const Fill& f : fills) {
        COLORREF now = 0;
        const BOOL has = f.annot->GetFillColor(&now);
        if (f.annot == writer) {
            EXPECT_EQ(has, f.had) << "typewriters keep their fill";
            EXPECT_EQ(now, f.color);
        } else {
            EXPECT_TRUE(has);
            // 0x00FFFF is yellow, with red and green at 255.
            EXPECT_EQ(now, COLORREF(0x00FFFF));
        }
    }
    // The callout was selected last, so this takes back its step alone. The locked box must stay
    // yellow.
    undo->Undo(doc);
    COLORREF undone = 0;
    EXPECT_EQ(callout->GetFillColor(&undone), fills[3].had) << "the callout's own step";
    // If the callout had no fill before, GetFillColor must leave the variable at 0.
    EXPECT_EQ(undone, fills[3].had ? fills[3].color : COLORREF(0));
    COLORREF kept = 0;
    ASSERT_TRUE(locked->GetFillColor(&kept));
    EXPECT_EQ(kept, COLORREF(0x00FFFF));
    program.Stop();
}

// The Typewriter button: one click makes a typewriter open for typing, an arrow key at the edge
// of its text nudges it, and clipboard text pasted with the tool current becomes a new one.
TEST(ProgramFreeText, TheTypewriterToolTypesNudgesAndPastes)
{
    // The first typewriter is typed and nudged, the second comes from the clipboard, and both are
    // then followed through Save and a new start.
    ProgramFixture program;
    const QString path = openOnePage(program, true);
    ASSERT_FALSE(path.isEmpty());
    CPE_AppImpl* host = program.Host();
    // At 0 the tool hands over to "Annot" after the click, so the button has to be pressed again
    // before the paste.
    host->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 0);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    CPDE_FreeTextAnnotTWAnnotHandler* writers = module->GetHandler()->GetTypewriterHandler();
    ASSERT_NE(writers, nullptr);
    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("Comment", "FreeText", "Typewriter");
    ASSERT_NE(button, nullptr);
    button->onExecute(button->userData);
    ASSERT_EQ(host->GetCurrentTool(), module->GetTypewriterTool());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();

    program.Click(program.ClientPoint(0, 60, 300));
    std::vector<CPDE_FreeTextAnnot*> made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 1u);
    CPDE_FreeTextAnnot* writer = made[0];
    EXPECT_EQ(writer->GetKind(), FreeTextKind::Typewriter);
    // The text starts at the click, which is the middle of its first line.
    const Rect clicked = writer->GetRect();
    EXPECT_NEAR(clicked.x0, 60 - 1, 1) << "the text starts at the click";
    // The line height is the height of the new rectangle less one unit. If that gives 14, the top
    // is expected at 307 for a click at y 300, so that the click is the middle of the line.
    const float lineHeight = clicked.y1 - clicked.y0 - 1;
    EXPECT_GT(lineHeight, 5);
    EXPECT_NEAR(clicked.y1, 300 + lineHeight / 2, 1) << "half a line above the click";
    ASSERT_TRUE(writers->IsEditing(writer));
    EXPECT_EQ(host->GetCurrentTool()->GetName(), QByteArray("Annot"));
    EXPECT_EQ(doc->GetSelectionHandlerName(), QByteArray("FreeTextSelectHandler_TW"));
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Hello"));
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(writers->GetEdit()->GetPlainText(), QStringLiteral("Hello"));

    // Left at the first character nudges the annotation; Shift+Left there does not; typing
    // goes on at the caret afterwards.
    program.Key(Qt::Key_Home);
    const Rect before = writer->GetRect();
    program.Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(writer->GetRect(), before) << "Shift+Left selects, it does not move";
    program.Key(Qt::Key_Home);
    program.Key(Qt::Key_Left, Qt::ControlModifier);
    // The rectangle is compared exactly, so even the smallest nudge by a key with Shift or Ctrl
    // would show.
    EXPECT_EQ(writer->GetRect(), before) << "Ctrl+Left is the edit's alone";
    ASSERT_TRUE(writers->IsEditing(writer));
    // The caret is still at the start and the edit is open, so the key was handled as one of the
    // edit's own.
    EXPECT_EQ(writers->GetEdit()->GetWidget()->GetCaret(), 0);
    program.Key(Qt::Key_Home);
    program.Key(Qt::Key_Left);
    // The rectangle moves while the edit stays open, and typing must be able to go on from the
    // same caret.
    EXPECT_LT(writer->GetRect().x0, before.x0) << "Left at the first character moves it left";
    ASSERT_TRUE(writers->IsEditing(writer)) << "typing goes on after the key-up";
    QTest::keyClicks(program.PageWindow(), QStringLiteral("X"));
    ProgramFixture::ProcessEvents();
    program.Key(Qt::Key_Escape);
    EXPECT_FALSE(writers->HasEdit());
    // The X stands before the text, so the nudge left the caret at the first character.
    EXPECT_EQ(writer->GetContents(), QStringLiteral("XHello"));
    const QByteArray look = writer->GetAnnotDict().get("AP").get("N").readDecoded();
    EXPECT_TRUE(look.contains("(XHello)")) << look.constData();
    // A rectangle path followed by a stroke would be a drawn border.
    EXPECT_FALSE(look.contains(" re\nS")) << "a typewriter has no border";

    // Ctrl+V with the tool current and nothing selected: a clipboard holding an image makes
    // no typewriter, text alone a new one a third into the page.
    button->onExecute(button->userData);
    doc->ClearSelection(1);
    doc->ClearSelectedAnnots();
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const struct {
        const char* what;
        bool withText;
    } images[] = {{"image only", false}, {"image and text", true}};
    for (const auto& c : images) {
        SCOPED_TRACE(c.what);
        // The clipboard takes ownership of the data object, so it is not deleted here and each
        // round makes a new one.
        auto* mime = new QMimeData;
        mime->setImageData(picture);
        if (c.withText)
            mime->setText(QStringLiteral("Beside"));
        QGuiApplication::clipboard()->setMimeData(mime);
        program.Key(Qt::Key_V, Qt::ControlModifier);
        // Text next to the image makes no difference: the paste is left to others and the page
        // still has its one typewriter.
        EXPECT_EQ(freeTextsOf(doc).size(), 1u);
        EXPECT_FALSE(writers->HasEdit());
        // The refused paste must leave the tool current, because the next round and the paste of
        // plain text need it.
        ASSERT_EQ(host->GetCurrentTool(), module->GetTypewriterTool());
    }
    // This replaces the data with the image, so the clipboard now holds text alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted"));
    program.Key(Qt::Key_V, Qt::ControlModifier);
    made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 2u);
    CPDE_FreeTextAnnot* pasted = made[1];
    EXPECT_EQ(pasted->GetKind(), FreeTextKind::Typewriter);
    EXPECT_EQ(pasted->GetContents(), QStringLiteral("Pasted"));
    EXPECT_FALSE(writers->HasEdit()) << "a pasted typewriter is not opened";
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    qx::pdfcore::IntRect page;
    pv->GetPageRect(page);
    float x = 0, y = 0;
    // The point is a third of the page's width and height from its upper left corner, worked out
    // in whole pixels and then converted to page units.
    pv->DevicePointToPage(
        page.x0 + (page.x1 - page.x0) / 3, page.y0 + (page.y1 - page.y0) / 3, &x, &y);
    const Rect r = pasted->GetRect();
    EXPECT_NEAR(r.x0, x - 2, 2.0);
    // The point has to lie between the lower and the upper edge of the new typewriter, whatever
    // its line height is.
    EXPECT_LT(r.y0, y);
    EXPECT_GT(r.y1, y);

    const QByteArray saved = saveAs(program, path);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // The typed, nudged and pasted typewriters look the same in the other renderers.
    for (const qx::test::InteropResult& c : qx::test::compareWithOtherRenderers(path, 0))
        if (c.tool != QLatin1String("gs")) {
            EXPECT_TRUE(c.passed) << c.tool.toStdString() << ": " << c.message.toStdString();
        }
    // The contents and the rectangle are copied as values, because the annotations they come from
    // end with this run.
    struct Kept {
        QString contents;
        Rect rect;
    };
    std::vector<Kept> kept;
    for (CPDE_FreeTextAnnot* a : freeTextsOf(doc))
        kept.push_back({a->GetContents(), a->GetRect()});
    program.Stop();

    // Reopened in the program: the same texts in the same rectangles.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    made = freeTextsOf(program.ActiveView()->GetDocFacade());
    // The numbers must agree before the loop, which reads both lists with the same index.
    ASSERT_EQ(made.size(), kept.size());
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(kept[i].contents.toStdString());
        EXPECT_EQ(made[i]->GetKind(), FreeTextKind::Typewriter);
        EXPECT_EQ(made[i]->GetContents(), kept[i].contents);
        const Rect r = made[i]->GetRect();
        // The rectangles may differ by 0.01, the room left for rounding in the file, while kind
        // and contents have to be the same.
        EXPECT_NEAR(r.x0, kept[i].rect.x0, 0.01);
        EXPECT_NEAR(r.y0, kept[i].rect.y0, 0.01);
        EXPECT_NEAR(r.x1, kept[i].rect.x1, 0.01);
        EXPECT_NEAR(r.y1, kept[i].rect.y1, 0.01);
    }
    program.Stop();
}

}  // namespace
