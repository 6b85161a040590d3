// The page-design module in the running program: its four buttons under the Edit head of the
// tool pane with their menus and enabled states, the log texts of the commands, and an element
// applied to the open document that Edit > Undo and Redo take back and bring again, kept by
// Save and reopen.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "edit_menu.h"
#include "interop.h"
#include "program_fixture.h"
#include "saved_file_check.h"
#include "tool_pane_click.h"

#include "host/app_impl.h"
#include "pagedesign/pd_hf_element.h"
#include "pdfcore/save.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "shell/shell_commands.h"
#include "ui/tool_pane.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

using qx::test::ProgramFixture;
using namespace qx::pagedesign::test;

// Google Test builds a new fixture object for each test, so every test gets a ProgramFixture of
// its own. The helpers look up the tool pane and its buttons again on each call instead of keeping
// pointers, which lets a test open another document between two calls.
class PageDesignProgram : public ::testing::Test {
protected:
    CPE_ToolBtn* button(const QByteArray& name)
    {
        CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
        return pane ? pane->FindButton(name) : nullptr;
    }
    // The entries of a button's menu, choosing `choose` when given.
    QStringList menuOf(const QByteArray& name, const QString& choose = {})
    {
        // A missing pane or button gives an empty list, so a comparison with the expected entries
        // fails with a message instead of crashing on a null pointer.
        CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
        CPE_ToolBtn* b = button(name);
        if (!pane || !b)
            return {};
        // The click goes to the pane itself at the centre of the button's rectangle, because the
        // button is an item of the pane and not the target widget. The row therefore has to be
        // shown first, see showEditRow.
        return program.CaptureMenu(
            [&] { QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, b->rect.center()); },
            choose);
    }
    void showEditRow()
    {
        // The Watermark button stands for the whole row: when it already shows, EditContent is not
        // clicked again.
        CPE_ToolBtn* b = button("Watermark");
        if (b && b->visible)
            return;
        qx::test::clickToolPaneButton(program, "EditContent");
    }
    QString logText() const
    {
        // The file is read afresh and whole on each call, so a command's text is found wherever it
        // stands in the log. A file that can't be opened reads as an empty text, and the checks
        // for log entries then fail.
        QFile f(qx::platform::appDataFolder() + QStringLiteral("/log/Kavro_LogFile.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

    ProgramFixture program;
};

TEST_F(PageDesignProgram, TheEditHeadShowsTheFourButtonsWithTheirMenus)
{
    ASSERT_TRUE(program.OpenPdf(3));
    // The folder is made before the first command runs, because logText reads the log file from
    // there.
    QDir().mkpath(qx::platform::appDataFolder() + QStringLiteral("/log"));
    showEditRow();
    qx::test::DialogScript script;  // the Bates file list is cancelled
    struct Row {
        const char* name;
        const char* tooltip;
        QStringList menu;
        const char* removeLog;
    } rows[] = {
        {"Header and Footer", "Edit Header and Footer", {"&Add...", "&Update...", "&Remove..."},
            "PageDesigner:RemoveHeaderFooter"},
        {"Background", "Edit Background", {"&Add...", "&Update...", "&Remove..."},
            "PageDesigner:RemoveBackGround"},
        {"Watermark", "Edit Watermark", {"&Add...", "&Update...", "&Remove..."},
            "PageDesigner:RemoveWaterMark"},
        {"Bates Number", "Edit Bates Numbering", {"&Add...", "&Remove..."},
            "PageDesigner:RemoveBatesNumber"},
    };
    for (const Row& row : rows) {
        CPE_ToolBtn* b = button(row.name);
        ASSERT_NE(b, nullptr) << row.name;
        EXPECT_TRUE(b->visible) << row.name;
        EXPECT_FALSE(b->image.isNull()) << row.name;
        EXPECT_EQ(b->tooltip, QString::fromLatin1(row.tooltip));
        EXPECT_TRUE(b->QueryEnabled()) << row.name;
        // This call only reads the entries. The next one opens the menu a second time and chooses
        // Remove, whose log text is then looked for.
        EXPECT_EQ(menuOf(row.name), row.menu) << row.name;
        menuOf(row.name, QStringLiteral("&Remove..."));
        EXPECT_TRUE(logText().contains(QString::fromLatin1(row.removeLog))) << row.name;
    }
    {
        // The watermark dialog opens and is cancelled.
        qx::test::DialogScript script;
        // This script hides the outer one of the same name for the length of the block. Its own
        // list of shown dialogs starts empty, so the comparison below demands exactly one dialog
        // and no leftovers from the loop above.
        script.modalOnly = true;
        menuOf("Watermark", QStringLiteral("&Add..."));
        EXPECT_EQ(script.shown, QList<QByteArray> {"CPDE_PDWatermarkSettingsDlg"});
    }
    // Update finds no header/footer and asks whether to add one; No opens nothing.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    menuOf("Header and Footer", QStringLiteral("&Update..."));
    menuOf("Bates Number", QStringLiteral("&Add..."));
    // The log is read once after the last command, and this one text serves the three checks that
    // follow.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("PageDesigner:AddWaterMark")));
    EXPECT_TRUE(log.contains(QStringLiteral("AddHeaderFooter")));
    EXPECT_TRUE(log.contains(QStringLiteral("PageDesigner:AddBatesNumber")));
    // Nothing changed the document.
    EXPECT_FALSE(program.Host()->GetActiveDocument()->IsModified());
}

TEST_F(PageDesignProgram, ButtonsAreGreyedWithoutModifyPermissionAndDuringASearch)
{
    ASSERT_TRUE(program.OpenPdf(2));
    showEditRow();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // The search flag is set directly on the document, so no real search has to be running while
    // the buttons are queried.
    doc->SetSearchRunning(1);
    for (const char* name : {"Header and Footer", "Background", "Watermark"})
        EXPECT_FALSE(button(name)->QueryEnabled()) << name;
    // Bates Number stays enabled in both halves of the test: neither a running search nor a
    // missing modify permission greys it, unlike the other three buttons.
    EXPECT_TRUE(button("Bates Number")->QueryEnabled());
    doc->SetSearchRunning(0);
    // QueryEnabled follows the flag at once: clearing it is enough, without opening the document
    // again.
    EXPECT_TRUE(button("Watermark")->QueryEnabled());

    // A file that forbids changes.
    const QString plain = program.MakePdf(2, QStringLiteral("plain.pdf"));
    const QString locked = program.Folder() + QStringLiteral("/locked.pdf");
    // The arguments between --encrypt and the lone -- set up the encryption, and --modify=none
    // withholds the permission to change the file. QProcess::execute gives a negative value when
    // qpdf can't be started or crashes, so a machine without qpdf on its path stops the test here.
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("qpdf"),
            {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
                QStringLiteral("--modify=none"), QStringLiteral("--"), plain, locked}),
        0);
    // From here on the buttons answer for the locked file. The pointer doc belongs to the file
    // opened first and is not used again.
    ASSERT_TRUE(program.Open(locked));
    for (const char* name : {"Header and Footer", "Background", "Watermark"})
        EXPECT_FALSE(button(name)->QueryEnabled()) << name;
    EXPECT_TRUE(button("Bates Number")->QueryEnabled());
}

TEST_F(PageDesignProgram, AnAppliedElementIsOneStepOfEditUndoAndIsSaved)
{
    ASSERT_TRUE(program.OpenPdf(3));
    showEditRow();
    IPDE_App* app = program.Host();
    IPDE_PEDocument* doc = app->GetActiveDocument();
    // The cast gives null both when no module has this name and when the module is of another
    // class, so the one assertion below covers both cases.
    auto* module = dynamic_cast<CPDE_PageDesignModule*>(app->GetModuleByName("PageDesign"));
    ASSERT_NE(module, nullptr);
    // The factory gives the loaded module again.
    EXPECT_EQ(CreatePageDesignModule(nullptr, app), module);

    // The settings are declared outside the block because the element holds a pointer to them and
    // must not outlive them.
    TestSettings settings;
    {
        // The element is destroyed at the end of this block, before undo and redo run. The undo
        // step therefore has to work without the element that made it.
        TestStampElement element(doc, &settings, module->GetUIMgr());
        element.withOC = true;
        ASSERT_EQ(element.Apply(false), qx::pagedesign::kResultDone);
    }
    ASSERT_TRUE(program.WaitForRendering());
    // This reference is kept through undo and redo, so the counts below look at one and the same
    // document object, which the commands have to change in place.
    const qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
    // One form on each of the three pages is expected because no page range was set on the
    // settings, and a new record covers every page.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(countForms(pdf, i), 1) << i;
    EXPECT_EQ(
        qx::test::EditMenuText(program, kCmdEditUndo), QStringLiteral("&Undo Add 'Watermark'"));

    // A single undo command has to clear three pages, which shows that Apply recorded its work on
    // the pages as one step.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(countForms(pdf, i), 0) << i;
    EXPECT_EQ(
        qx::test::EditMenuText(program, kCmdEditRedo), QStringLiteral("&Redo Add 'Watermark'"));
    program.MainFrame()->OnCommand(kCmdEditRedo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(countForms(pdf, i), 1) << i;

    const QString saved = qx::test::SaveChecked(program, doc, QStringLiteral("stamped.pdf"));
    // Ghostscript draws the element as well.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(saved, 0, 72))
        if (r.tool == QLatin1String("gs")) {
            EXPECT_TRUE(r.ran);
            EXPECT_TRUE(r.passed) << r.message.toStdString();
        }
    ASSERT_TRUE(program.Open(saved));
    // The active document is a new object after opening the saved file. The count goes through it,
    // because pdf still refers to the document that was stamped in memory and would say nothing
    // about the file.
    IPDE_PEDocument* reopened = app->GetActiveDocument();
    ASSERT_NE(reopened, doc);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(countForms(*reopened->GetPDFDocument(), i), 1) << i;
    // The red box shows in the view at the element's place.
    const QImage shown = qx::test::renderOurs(saved, 0, 72);
    // Image rows count down from the top while PDF heights count up from the bottom, so the height
    // 35 on a page 400 high is row 400 - 35 = 365.
    const QColor inside = shown.pixelColor(50, 400 - 35);
    // White paper would pass the check for red as well, since its red is 255. The low green value
    // below is what tells the box from the paper.
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);
}

// A file carrying page-content and print-fixed header/footer boxes, made on a core document as
// batch runs do: Remove asks, takes both kinds from every page at once, and Edit > Undo brings
// them back; a file without any says so.
TEST_F(PageDesignProgram, HeaderAndFooterRemoveTakesBothKindsAndUndoBringsThemBack)
{
    // The program is started without a document, because the elements made below need the UI
    // manager of the loaded module.
    ASSERT_TRUE(program.Start());
    auto* module =
        dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
    ASSERT_NE(module, nullptr);
    const qx::pdfcore::Document made = makePdf(3);
    // The first pass sets a header at the left as page content, the second a footer at the right
    // as a print-fixed box. Each page then carries one form and one annotation, which are counted
    // separately below.
    for (int fixed : {0, 1}) {
        CPDE_PDHeaderFooterElement element(made, module->GetUIMgr());
        element.Settings().fixedPrint = fixed;
        (fixed ? element.Settings().footerRight : element.Settings().headerLeft) =
            fixed ? QStringLiteral("Confidential") : QStringLiteral("Page <<1>>");
        // Apply gets true here, where the element works on a core document, and false in the tests
        // that work on the open document.
        ASSERT_EQ(element.Apply(true), qx::pagedesign::kResultDone);
    }
    const QString path = program.Folder() + QStringLiteral("/stamped.pdf");
    {
        // The block ends the life of the file object, which flushes and closes it. The program
        // would otherwise open the path while bytes may still sit in the buffer.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::pdfcore::saveToMemory(made));
    }
    ASSERT_TRUE(program.Open(path));
    showEditRow();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    const qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
    // Counts the print-fixed boxes of a page, which are annotations with the subtype HeaderFooter.
    // The page dictionary is fetched on each call, so the count follows removal and undo.
    auto fixedAnnots = [&](int page) {
        const qx::pdfcore::Object annots = qx::pdfcore::pageDictionary(pdf, page).get("Annots");
        int n = 0;
        for (int i = 0; i < annots.size(); ++i)
            n += annots.at(i).get("Subtype").toName() == "HeaderFooter" ? 1 : 0;
        return n;
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(countForms(pdf, i, "Header"), 1) << i;
        EXPECT_EQ(fixedAnnots(i), 1) << i;
    }

    // No is left alone.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    menuOf("Header and Footer", QStringLiteral("&Remove..."));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Do you want to permanently remove the header and footer from this file?"));
    EXPECT_EQ(countForms(pdf, 0, "Header"), 1);

    program.Prompter().answerMessageBox(qx::platform::IDYES);
    menuOf("Header and Footer", QStringLiteral("&Remove..."));
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(countForms(pdf, i, "Header"), 0) << i;
        EXPECT_EQ(fixedAnnots(i), 0) << i;
    }
    EXPECT_TRUE(doc->IsModified());
    // The file is saved while the removal stands. Saved after the undo below, it would hold the
    // boxes again and the last part of the test would get the question instead of the notice.
    const QString saved = qx::test::SaveChecked(program, doc, QStringLiteral("removed.pdf"));

    // One undo has to restore the forms and the annotations together, as the removal took both in
    // one command.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(countForms(pdf, i, "Header"), 1) << i;
        EXPECT_EQ(fixedAnnots(i), 1) << i;
    }
    // A second file name keeps removed.pdf as it is for the reopening below.
    qx::test::SaveChecked(program, doc, QStringLiteral("restored.pdf"));

    // The file saved after the removal has none left.
    ASSERT_TRUE(program.Open(saved));
    // The number of message boxes is taken first, so that exactly one more proves that the notice
    // came alone, without the question about removing.
    const int before = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    menuOf("Header and Footer", QStringLiteral("&Remove..."));
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), before + 1);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("QuorixPDF can't find any headers and footers in this file."));
}

// The element applied to the open document, page content and print-fixed alike: one Edit > Undo
// step takes every box away again, and the saved file passes the checks.
TEST_F(PageDesignProgram, HeaderAndFooterBoxesAddedToTheOpenDocumentAreOneUndoStep)
{
    // Each pass opens a document of its own, so the boxes and undo steps of the first kind can't
    // mix with those of the second.
    for (int fixed : {0, 1}) {
        ASSERT_TRUE(program.OpenPdf(2));
        IPDE_App* app = program.Host();
        IPDE_PEDocument* doc = app->GetActiveDocument();
        auto* module = dynamic_cast<CPDE_PageDesignModule*>(app->GetModuleByName("PageDesign"));
        ASSERT_NE(module, nullptr);
        {
            CPDE_PDHeaderFooterElement element(doc, module->GetUIMgr());
            element.Settings().fixedPrint = fixed;
            element.Settings().headerRight = QStringLiteral("<<1/n>>");
            element.Settings().footerLeft = QStringLiteral("Draft");
            ASSERT_EQ(element.Apply(false), qx::pagedesign::kResultDone) << fixed;
        }
        ASSERT_TRUE(program.WaitForRendering());
        const qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
        // This counts annotations of any subtype. That is enough here because the opened file has
        // none of its own, as the zero expected after undo shows.
        auto annots = [&](int page) {
            return qx::pdfcore::pageDictionary(pdf, page).get("Annots").size();
        };
        for (int i = 0; i < 2; ++i) {
            // Two texts are set, so two boxes per page are expected: with fixed 0 they are 2 forms
            // and 0 annotations, with fixed 1 they are 0 forms and 2 annotations. The footer's
            // form is counted under the name Header too.
            EXPECT_EQ(countForms(pdf, i, "Header"), fixed ? 0 : 2) << fixed << " " << i;
            EXPECT_EQ(annots(i), fixed ? 2 : 0) << fixed << " " << i;
        }
        {
            // A new element finds the boxes and reads their settings back.
            CPDE_PDHeaderFooterElement found(doc, module->GetUIMgr());
            // The search has to run before the settings are read. The element that wrote the boxes
            // is gone by now, so the values can only come from the document.
            EXPECT_EQ(found.FindInDocument(nullptr, false), qx::pagedesign::kFindFound);
            EXPECT_EQ(found.Settings().headerRight, QStringLiteral("<<1/n>>"));
            EXPECT_EQ(found.Settings().footerLeft, QStringLiteral("Draft"));
            EXPECT_EQ(found.Settings().fixedPrint, fixed);
            EXPECT_FALSE(found.GetOC().isNull());
        }
        // The files are named added0.pdf and added1.pdf, so the second pass doesn't write over the
        // first. Saving comes before the undo, which must still work afterwards.
        qx::test::SaveChecked(program, doc, QStringLiteral("added%1.pdf").arg(fixed));
        program.MainFrame()->OnCommand(kCmdEditUndo);
        ASSERT_TRUE(program.WaitForRendering());
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(countForms(pdf, i, "Header"), 0) << fixed << " " << i;
            EXPECT_EQ(annots(i), 0) << fixed << " " << i;
        }
    }
}

}  // namespace
