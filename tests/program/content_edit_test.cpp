// The content-editing module in the running program: its task-pane entries, the three tool
// buttons of the main tool pane, dropping paragraph streams, and the shown page read into the
// page-object list and written back.
#include "program_fixture.h"

#include "../pdfcore/pdfcore_fixture.h"
#include "contentedit/ce_module.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "interop.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

using qx::test::ProgramFixture;

// Starts the program anew in each test and checks content editing from the outside in. The button
// tests find a pane button by name, click it with a mouse event and read the effect from the
// host's current tool, the prompt counts or the button's state. A button is looked up again for
// every query, and the lookup gives null when the frame has no pane. The later tests work below
// the buttons: they drop paragraph streams from page dictionaries, write a page back from its
// object list and check how text objects are grouped into paragraphs.
CPE_ToolBtn* paneButton(ProgramFixture& program, const QByteArray& name)
{
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    return pane ? pane->FindButton(name) : nullptr;
}

// Sends the click to the pane at the centre of the button's rectangle, whether or not the button
// is enabled, so that a disabled one can be shown to ignore it. Pending events are processed
// before returning, and callers can check the result at once.
void click(ProgramFixture& program, const QByteArray& name)
{
    CPE_ToolBtn* button = paneButton(program, name);
    ASSERT_NE(button, nullptr) << name.constData();
    QTest::mouseClick(
        program.MainFrame()->ToolPane(), Qt::LeftButton, Qt::NoModifier, button->rect.center());
    ProgramFixture::ProcessEvents();
}

// Gives an empty name when no tool is current, so names can be compared before and after a click
// even without a document.
QByteArray currentToolName(ProgramFixture& program)
{
    IPDE_Tool* tool = program.Host()->GetCurrentTool();
    return tool ? tool->GetName() : QByteArray();
}

// Names of the buttons, not of the tools they switch to: "AddImg", for example, makes the tool
// "ContentEditImageObj" current. The task-pane entries have names of their own as well, such as
// "AddImage".
const char* const kButtons[] = {"EditTextAndImg", "AddText", "AddImg"};

TEST(ProgramContentEdit, EntriesWithoutADocument)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
    const struct {
        const char* name;
        int kind;
        // Qt shows a doubled ampersand as a single one, so the first label reads "Edit Text &
        // Images".
        const char* label;
        // Whether the entry has a picture; its content is not compared.
        bool image;
    } entries[] = {{"ParaEdit", 1, "Edit Text && Images", true}, {"AddText", 1, "Add Text", true},
        {"AddImage", 1, "Add Image", true}, {"FormatBlock", -1, "Format", false},
        {"FormatWnd", 1, "Format", false}};
    for (const auto& e : entries) {
        PDE_ToolPaneButtonInfo* info =
            ui->FindTaskPanelButton("EditingTools", "ContentEditing", e.name);
        ASSERT_NE(info, nullptr) << e.name;
        EXPECT_EQ(info->kind, e.kind) << e.name;
        EXPECT_EQ(info->label, QString::fromLatin1(e.label)) << e.name;
        EXPECT_EQ(!info->image.isNull(), e.image) << e.name;
    }
    // The window entry must bring the function that creates its window.
    EXPECT_NE(ui->FindTaskPanelButton("EditingTools", "ContentEditing", "FormatWnd")->createWindow,
        nullptr);

    // The buttons are disabled without a document, so the tool noted here must still be current
    // after each click.
    const QByteArray before = currentToolName(program);
    for (const char* name : kButtons) {
        CPE_ToolBtn* button = paneButton(program, name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->QueryEnabled()) << name;
        click(program, name);
        EXPECT_EQ(currentToolName(program), before) << name;
    }
}

TEST(ProgramContentEdit, ToolButtonsSwitchAndShowTheirTool)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    ASSERT_NE(module, nullptr);
    for (const char* name : kButtons)
        EXPECT_TRUE(paneButton(program, name)->QueryEnabled()) << name;

    // Kept because the edit tool must remember the tool it was entered from.
    IPDE_Tool* hand = program.Host()->GetCurrentTool();
    click(program, "EditTextAndImg");
    EXPECT_EQ(currentToolName(program), "EditTextAndImages");
    EXPECT_TRUE(paneButton(program, "EditTextAndImg")->QueryChecked());
    EXPECT_EQ(module->m_editTool->m_returnTool, hand);

    click(program, "AddText");
    EXPECT_EQ(currentToolName(program), "ContentAddTextObj");
    // The text tool was entered from the edit tool, so it returns there and not to the hand tool.
    // The cast gives both sides the same pointer type for the comparison.
    EXPECT_EQ(module->m_addTextTool->m_returnTool, static_cast<IPDE_Tool*>(module->m_editTool));
    EXPECT_FALSE(paneButton(program, "EditTextAndImg")->QueryChecked());

    // Prompt counts are compared as differences, since the prompter adds up whatever was asked
    // before.
    const int dialogs = program.Prompter().count(qx::platform::PromptKind::OpenFile);
    click(program, "AddImg");
    EXPECT_EQ(currentToolName(program), "ContentEditImageObj");
    EXPECT_FALSE(paneButton(program, "AddImg")->QueryChecked()) << "never shown checked";
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::OpenFile), dialogs + 1)
        << "the activation asks for an image";
    // The image tool is already current here, yet the click must open the file dialog once more.
    click(program, "AddImg");
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::OpenFile), dialogs + 2)
        << "a second click asks again";

    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    // While the document is marked as being searched, a tool button must bring up a message and
    // leave the image tool current.
    doc->SetSearchRunning(1);
    const int boxes = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    click(program, "EditTextAndImg");
    EXPECT_EQ(currentToolName(program), "ContentEditImageObj");
    // Fatal on failure, because the next line reads the last prompt and needs it to be this
    // message box.
    ASSERT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), boxes + 1);
    EXPECT_EQ(program.Prompter().last().text, QStringLiteral("Is Searching Text."));
    doc->SetSearchRunning(0);
}

TEST(ProgramContentEdit, AfterTheHostTeardownTheButtonsDoNothing)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    // Shows that the button was enabled before the teardown, so the disabled state found later
    // comes from it.
    ASSERT_TRUE(paneButton(program, "EditTextAndImg")->QueryEnabled());
    // The main window and its pane stay after this call, so the buttons can still be found, asked
    // and clicked.
    program.Host()->Teardown();
    for (const char* name : kButtons) {
        CPE_ToolBtn* button = paneButton(program, name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_FALSE(button->QueryEnabled()) << name;
        EXPECT_FALSE(button->QueryChecked()) << name;
        // No result is compared after this click: the test passes if the program survives it.
        click(program, name);
    }
}

TEST(ProgramContentEdit, FilesForbiddingCopyOrChangesDisableTheTools)
{
    // Each restriction is tried alone in a fresh program, so either one by itself must disable all
    // three buttons.
    for (const char* restriction : {"--extract=n", "--modify=none"}) {
        ProgramFixture program;
        const QString plain = program.MakePdf(1, QStringLiteral("plain.pdf"));
        const QString locked = program.Folder() + QStringLiteral("/locked.pdf");
        // The exit code is checked first, as without the locked file the buttons could be disabled
        // merely for want of a document.
        ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                      {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                          QStringLiteral("256"), QString::fromLatin1(restriction),
                          QStringLiteral("--"), plain, locked}),
            0);
        ASSERT_TRUE(program.Start({locked}));
        for (const char* name : kButtons)
            EXPECT_FALSE(paneButton(program, name)->QueryEnabled()) << name << " " << restriction;
    }
}

TEST(ProgramContentEdit, DropPageParagraphsRemovesTheStreamsOfTheListedPages)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    qx::pdfcore::Document* pdf = doc->GetPDFDocument();
    ASSERT_NE(pdf, nullptr);
    for (int i = 0; i < 3; ++i) {
        // Gives every page both streams. Their content is a bare element, since the test asks just
        // whether the keys exist.
        qx::pdfcore::Object page = qx::pdfcore::pageDictionary(*pdf, i);
        page.set("xmlParaInfo", qx::pdfcore::Object::newStream(*pdf, "<ParaInfo/>"));
        page.set("xmlParaLinks", qx::pdfcore::Object::newStream(*pdf, "<ParaLinks/>"));
    }
    // Fetches the page dictionary again on each call, so it sees what the calls below have
    // changed.
    auto has = [&](int i, const char* key) {
        return qx::pdfcore::pageDictionary(*pdf, i).contains(key);
    };
    ITouchup* touchup = GetContentEditModule(program.Host());
    // An empty page list means no pages, not all of them.
    touchup->DropPageParagraphs(doc, {}, 0);
    EXPECT_TRUE(has(0, "xmlParaInfo") && has(1, "xmlParaInfo") && has(2, "xmlParaInfo"));
    // Pages 0 and 2 lose both streams, while page 1 between them shows that unlisted pages are
    // left alone.
    touchup->DropPageParagraphs(doc, {0, 2}, 0);
    EXPECT_FALSE(has(0, "xmlParaInfo") || has(0, "xmlParaLinks"));
    EXPECT_FALSE(has(2, "xmlParaInfo") || has(2, "xmlParaLinks"));
    EXPECT_TRUE(has(1, "xmlParaInfo") && has(1, "xmlParaLinks"));
    // With 1 as the last argument the page is listed and still keeps its streams; the last test
    // shows what such a call does drop.
    touchup->DropPageParagraphs(doc, {1}, 1);
    EXPECT_TRUE(has(1, "xmlParaInfo") && has(1, "xmlParaLinks")) << "the streams are kept";
}

TEST(ProgramContentEdit, TheShownPageWrittenBackFromItsObjectsDrawsAsBefore)
{
    ProgramFixture program;
    const QString original = program.MakePdf(2);
    ASSERT_TRUE(program.Start({original}));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    qx::pdfcore::Document* pdf = doc->GetPDFDocument();
    const int shown = program.PageIndex();
    ASSERT_NE(doc->GetPage(shown)->GetPDFPage(), nullptr);
    // The list is written back unchanged, so any difference in the drawing comes from reading or
    // writing it.
    const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(*pdf, shown);
    EXPECT_EQ(list.count(), 2) << "two lines of text";
    qx::pdfcore::writePageObjects(*pdf, shown, list);

    const QString written = program.Folder() + QStringLiteral("/written.pdf");
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qx::pdfcore::saveToMemory(*pdf));
    // Closing flushes the bytes to disk before qpdf and the renderers open the file.
    f.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), written}), 0);

    const QImage ours = qx::test::renderOurs(original, shown, 72);
    const QImage oursAfter = qx::test::renderOurs(written, shown, 72);
    // An empty first picture would leave the comparison below without a reference.
    ASSERT_FALSE(ours.isNull());
    // A small difference is allowed, as the rewritten content need not draw pixel for pixel the
    // same.
    EXPECT_LT(qx::test::pictureDifference(ours, oursAfter), 0.02);
    for (const auto& r : qx::test::compareWithOtherRenderers(written, shown, 72, 0.15)) {
        // The result of Ghostscript is left out; the other renderers must agree.
        if (r.tool == QLatin1String("gs"))
            continue;
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

}  // namespace

TEST(ProgramContentEdit, TheShownPageGivesItsParagraphs)
{
    // A heading, a three-line body 40 points below it and a caption near the bottom; the form
    // XObject draws text of its own, a paragraph of its own on the page (lifted out of the form
    // in the page's list, in the form's place).
    auto line = [](int x, int y, int size, const char* s) {
        return "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " +
            std::to_string(y) + " Td (" + s + ") Tj ET\n";
    };
    qx::pdfcore::test::MiniPdf pdf;
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string fonts = "/Font << /F1 " + std::to_string(font) + " 0 R >>";
    // The extra dictionary entries make this stream a form with its own font resources, so its
    // text can be drawn by the page's "/X1 Do".
    const int form = pdf.addStream(line(300, 400, 10, "Text of the form"),
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + fonts + " >>");
    // The body baselines 680, 668 and 656 are 12 apart and make one paragraph. The heading lies 40
    // above them and the caption 596 below, so both stand alone.
    const int content = pdf.addStream(line(72, 720, 18, "Heading") +
        line(72, 680, 10, "Body line one of the text") +
        line(72, 668, 10, "Body line two of the text") + line(72, 656, 10, "Body line three") +
        line(72, 60, 8, "Caption") + "/X1 Do\n");
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " +
        fonts + " /XObject << /X1 " + std::to_string(form) + " 0 R >> >> /Contents " +
        std::to_string(content) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");

    ProgramFixture program;
    const QString path = program.Folder() + QStringLiteral("/paragraphs.pdf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf.bytes());
    f.close();
    ASSERT_TRUE(program.Start({path}));

    // The host finds modules by name as a general type; the cast gives null if the one found is of
    // another class.
    auto* module = dynamic_cast<CPDE_CE_Module*>(program.Host()->GetModuleByName("EditContent"));
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->m_paraStore, nullptr);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* shown = doc->GetPage(program.PageIndex());
    ASSERT_NE(shown, nullptr);
    CPDE_CE_ParaList* list = module->m_paraStore->GetPageParagraphs(doc, shown);
    ASSERT_NE(list, nullptr);
    // Fatal on failure, because the loop below reads entries 0 to 3 without asking for the size.
    ASSERT_EQ(list->size(), 4u);
    // Positions in the page's object list, in drawing order: 0 is the heading, 1 to 3 the body, 4
    // the caption and 5 the text of the form.
    const std::vector<int> expected[] = {{0}, {1, 2, 3}, {4}, {5}};
    const qx::pdfcore::PageObjectList* objects = module->m_paraStore->PageObjects(doc, shown);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->count(), 6);
    // The form was drawn last, so its place is index 5, and a text object must stand there instead
    // of the form.
    EXPECT_EQ(objects->at(5)->type(), qx::pdfcore::PageObjectType::Text);
    for (size_t i = 0; i < 4; ++i) {
        const CPDE_CE_ParaRecord& r = (*list)[i];
        EXPECT_EQ(r.indices, expected[i]) << i;
        // Objects and indices run in parallel: entry k of one is the list object at entry k of the
        // other. The pointers must be those of the store's own list, not of copies.
        for (size_t k = 0; k < r.objects.size(); ++k)
            EXPECT_EQ(r.objects[k], objects->at(r.indices[k])) << i;
    }
    // Page y grows upwards, so the lower edge of the heading must lie above the upper edge of the
    // body.
    EXPECT_GT((*list)[0].rect.y0, (*list)[1].rect.y1);

    ITouchup* touchup = module;
    touchup->DropPageParagraphs(doc, {program.PageIndex()}, 1);
    // Even with the page's streams kept, the store must have forgotten the paragraphs it held, so
    // the list fetched above is not used after the drop.
    EXPECT_EQ(module->m_paraStore->FindPageParagraphs(doc, shown), nullptr);
}
