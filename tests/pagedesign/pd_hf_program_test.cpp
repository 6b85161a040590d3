// Header and Footer > Add and Update in the running program: the settings dialog opens on the
// active document from the tool pane's menu, its widgets give the boxes their text, OK adds or
// updates every page at once as one Edit > Undo step, and the saved file keeps the boxes.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "edit_menu.h"
#include "interop.h"
#include "program_fixture.h"
#include "saved_file_check.h"
#include "tool_pane_click.h"

#include "host/app_impl.h"
#include "host/preferences.h"
#include "pagedesign/pd_controls.h"
#include "pagedesign/pd_hf_dialog.h"
#include "pagedesign/pd_hf_element.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "shell/shell_commands.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using qx::test::DialogScript;
using qx::test::ProgramFixture;
using namespace qx::pagedesign::test;

// Each test queues its dialog steps in script before it calls choose, because the menu entry opens
// the dialog that the steps then work on. The later check that script.steps is empty matters: if
// no dialog came up, the expectations inside a step would be skipped without a failure.
class HeaderFooterProgram : public ::testing::Test {
protected:
    // The unit is a program-wide preference that tests change, so it is remembered here and put
    // back in TearDown; otherwise the margin texts of a later test would depend on which test ran
    // before.
    void SetUp() override { m_unit = thePreferences().unitType; }
    void TearDown() override { thePreferences().unitType = m_unit; }

    // Makes the "Header and Footer" button reachable. A missing pane, a missing button and a
    // hidden button all lead to the click on EditContent; if the button already shows, nothing is
    // clicked.
    void showEditRow()
    {
        CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
        CPE_ToolBtn* b = pane ? pane->FindButton("Header and Footer") : nullptr;
        if (b && b->visible)
            return;
        qx::test::clickToolPaneButton(program, "EditContent");
    }
    // Clicks the button and chooses the entry of its menu.
    void choose(const QString& entry)
    {
        // The click is passed as a callback so that CaptureMenu is already in place when the menu
        // opens. The entry is compared with its ampersand, as in "&Add...".
        const QStringList shown = program.CaptureMenu(
            [&] { qx::test::clickToolPaneButton(program, "Header and Footer"); }, entry);
        EXPECT_TRUE(shown.contains(entry));
    }
    // The Artifact texts of the page's header/footer boxes, in content order.
    QStringList boxTexts(int page)
    {
        // The page is read anew from the active document on every call, so the result follows each
        // undo and redo.
        const qx::pdfcore::Document& pdf = *program.Host()->GetActiveDocument()->GetPDFDocument();
        QStringList out;
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf, page);
        for (const auto& o : list.objects()) {
            // Footers pass this filter too: the page number in the bottom centre box is also found
            // under "Header". Other page content is skipped.
            if (!CPDE_PDArtElement::IsElementFormObject(o.get(), "Header"))
                continue;
            // A box without an Artifact mark that has a property dictionary adds nothing, so a
            // lost mark shows up as a missing text and not as an empty one.
            for (const auto& mark : o->marks)
                if (mark.tag == "Artifact" && mark.properties.isDictionary())
                    out << QString::fromLocal8Bit(mark.properties.get("Contents").toBytes());
        }
        return out;
    }
    // The vertical place of the page's first box.
    float boxBottom(int page)
    {
        const qx::pdfcore::Document& pdf = *program.Host()->GetActiveDocument()->GetPDFDocument();
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(pdf, page);
        // Only the first box in content order counts, which is enough where a page has one box.
        // The f entry of the matrix is its vertical offset in points, and -1 for no box is far
        // from the 36 and 72 expected by the callers.
        for (const auto& o : list.objects())
            if (CPDE_PDArtElement::IsElementFormObject(o.get(), "Header"))
                return o->ctm.f;
        return -1;
    }
    template <class T> static T* byId(QDialog* dialog, int id)
    {
        return DialogScript::findById<T>(dialog, id);
    }

    ProgramFixture program;
    DialogScript script;
    int m_unit = 0;
};

TEST_F(HeaderFooterProgram, AddPutsPageNumbersOnEveryPageAndUpdateMovesThemInOneStep)
{
    ASSERT_TRUE(program.OpenPdf(3));
    // With unit 1 the dialog shows margins in inches, which the "0.5" and the typed "1" below rely
    // on.
    thePreferences().unitType = 1;
    showEditRow();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);

    // Add: the centre footer gets the page number.
    script.steps.push_back([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Headers and Footers"));
        auto* box = byId<QPlainTextEdit>(dialog, 2648);
        ASSERT_NE(box, nullptr);
        // Focus must be in the box before the click, since button 2651 does not itself name a box;
        // the check after the click shows that the token landed in this one.
        box->setFocus();
        byId<QPushButton>(dialog, 2651)->click();
        // The box holds a token with a trailing space, not a number. On the pages it becomes "1 ",
        // "2 " and "3 ", which is why the expected texts below end in a space.
        EXPECT_EQ(box->toPlainText(), QStringLiteral("<<1>> "));
        byId<QPushButton>(dialog, 1)->click();
    });
    choose(QStringLiteral("&Add..."));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_TRUE(script.steps.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boxTexts(i), QStringList {QString::number(i + 1) + u' '}) << i;
    // The doubled ampersand is how a menu text spells one literal ampersand; the single one before
    // Undo marks the shortcut letter.
    EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditUndo),
        QStringLiteral("&Undo Add 'Header&&Footer'"));
    const float before = boxBottom(0);
    // The default bottom margin of 0.5 inch is 0.5 * 72 = 36 points.
    EXPECT_NEAR(before, 36, 0.5f);

    // Update: the dialog shows the found values; a bottom margin of 1 inch moves every box.
    script.steps.push_back([](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Update Header and Footers"));
        // The dialog must recover the token from the file and not the drawn "1 ", or an update
        // would put the same number on every page.
        EXPECT_EQ(byId<QPlainTextEdit>(dialog, 2648)->toPlainText(), QStringLiteral("<<1>> "));
        auto* bottom = byId<CPDE_PDNumberEdit>(dialog, 2641);
        ASSERT_NE(bottom, nullptr);
        EXPECT_EQ(bottom->text(), QStringLiteral("0.5"));
        bottom->setFocus();
        // Selecting everything lets the typed 1 replace the 0.5 and not be inserted into it. Key
        // clicks send the change through the edit's own key handling.
        bottom->selectAll();
        QTest::keyClicks(bottom, QStringLiteral("1"));
        byId<QPushButton>(dialog, 1)->click();
    });
    choose(QStringLiteral("&Update..."));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_TRUE(script.steps.empty());
    // The texts stay the same and only the place changes: 1 inch is 72 points, up from 36.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(boxTexts(i), QStringList {QString::number(i + 1) + u' '}) << i;
        EXPECT_NEAR(boxBottom(i), 72, 0.5f) << i;
    }
    EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditUndo),
        QStringLiteral("&Undo Update 'Header&&Footer'"));
    // A single undo has to bring all three pages back to 36, which proves that the update was
    // recorded as one step and not one per page.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(boxBottom(i), 36, 0.5f) << i;
    program.MainFrame()->OnCommand(kCmdEditRedo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(boxBottom(i), 72, 0.5f) << i;
    qx::test::SaveChecked(program, doc, QStringLiteral("updated.pdf"));
}

TEST_F(HeaderFooterProgram, AddOnAFileWithOneOffersAddNewWithDefaultsOrUpdateExisting)
{
    ASSERT_TRUE(program.OpenPdf(2));
    // With unit 0 the margins show in points, so the default top margin reads 36 and the typed 50
    // is 50 points.
    thePreferences().unitType = 0;
    showEditRow();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    script.steps.push_back([](QDialog* dialog) {
        byId<QPlainTextEdit>(dialog, 2644)->setPlainText(QStringLiteral("Draft"));
        // Size 14 and top margin 50 differ from the defaults 9 and 36, so the cases below can tell
        // found values from default ones.
        auto* size = byId<QComboBox>(dialog, 2635);
        size->lineEdit()->setFocus();
        size->lineEdit()->selectAll();
        QTest::keyClicks(size->lineEdit(), QStringLiteral("14"));
        auto* top = byId<CPDE_PDNumberEdit>(dialog, 2639);
        top->setFocus();
        top->selectAll();
        QTest::keyClicks(top, QStringLiteral("50"));
        byId<QPushButton>(dialog, 1)->click();
    });
    choose(QStringLiteral("&Add..."));
    ASSERT_TRUE(program.WaitForRendering());
    ASSERT_EQ(boxTexts(0), QStringList {QStringLiteral("Draft")});
    // Kept to show after each cancelled dialog that no new undo step was added.
    const QString undo = qx::test::EditMenuText(program, kCmdEditUndo);

    // One row per answer to the question that Add asks when the file already has a box: the button
    // to press, then the title, box text, font size and top margin the settings dialog must open
    // with.
    struct Case {
        const char* button;
        const char* title;
        const char* box;
        const char* size;
        const char* top;
    } cases[] = {
        {"Add New", "Add Headers and Footers", "", "9", "36"},
        {"Update Existing", "Update Header and Footers", "Draft", "14", "50"},
    };
    for (const Case& c : cases) {
        // A failed ASSERT inside a step only leaves that lambda, not the test. The flag is set
        // near the end of the second step, so the loop can stop if the step did not get that far.
        bool seenFilter = false;
        // Two dialogs follow one menu choice, so two steps are queued in that order. They capture
        // c and seenFilter by reference and must therefore run within this pass of the loop.
        script.steps.push_back([&](QDialog* exist) {
            QPushButton* chosen = nullptr;
            for (QPushButton* b : exist->findChildren<QPushButton*>())
                if (b->text() == QLatin1String(c.button))
                    chosen = b;
            ASSERT_NE(chosen, nullptr) << c.button;
            chosen->click();
        });
        script.steps.push_back([&](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QLatin1String(c.title));
            EXPECT_EQ(byId<QPlainTextEdit>(dialog, 2644)->toPlainText(), QLatin1String(c.box));
            EXPECT_EQ(byId<QComboBox>(dialog, 2635)->currentText(), QLatin1String(c.size));
            EXPECT_EQ(byId<CPDE_PDNumberEdit>(dialog, 2639)->text(), QLatin1String(c.top));
            // Only while updating does the preview leave the found boxes out.
            auto* hf = dynamic_cast<CPDE_PDHeaderFooterSettingsDlg*>(dialog);
            ASSERT_NE(hf, nullptr);
            const qx::pdfcore::PageObjectList list =
                qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 0);
            int boxes = 0, others = 0;
            for (const auto& o : list.objects()) {
                const bool box = CPDE_PDArtElement::IsElementFormObject(o.get(), "Header");
                (box ? boxes : others) += 1;
                // Other objects must show in both modes. The Draft box must show after Add New,
                // where it stays on the page, and be hidden after Update Existing, where the
                // preview would otherwise draw old and new together.
                EXPECT_EQ(hf->ShowPageObject(o.get()), !box || !hf->IsUpdateMode()) << c.button;
            }
            // One box and at least one other object make sure that both sides of the filter were
            // really tried.
            EXPECT_EQ(boxes, 1);
            EXPECT_GT(others, 0);
            seenFilter = true;
            byId<QPushButton>(dialog, 2)->click();
        });
        choose(QStringLiteral("&Add..."));
        EXPECT_TRUE(script.steps.empty()) << c.button;
        ASSERT_TRUE(seenFilter) << c.button;
        // Cancel changes nothing.
        EXPECT_EQ(boxTexts(0), QStringList {QStringLiteral("Draft")}) << c.button;
        EXPECT_EQ(qx::test::EditMenuText(program, kCmdEditUndo), undo) << c.button;
    }
    // The first Add is still unsaved, so the document stays modified whatever the cancelled
    // dialogs did.
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(HeaderFooterProgram, AnUpdateWithoutAHeaderFooterAsksAndAnEmptyOneCannotBeApplied)
{
    ASSERT_TRUE(program.OpenPdf(2));
    showEditRow();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    auto* module =
        dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
    ASSERT_NE(module, nullptr);
    {
        // No answers 2 and shows no dialog.
        program.Prompter().answerMessageBox(qx::platform::IDNO);
        // The dialog is built directly to get at the return value of RunHeaderFooterDialog, which
        // the menu route does not hand back. The 1 selects updating, and the file has no box to
        // update.
        CPDE_PDHeaderFooterSettingsDlg dialog(doc, module->GetUIMgr(), 1, nullptr);
        EXPECT_EQ(dialog.RunHeaderFooterDialog(0), 2);
        EXPECT_EQ(program.Prompter().last().text,
            QStringLiteral("QuorixPDF can not find any header and footer in this file. Would you "
                           "like to add a new one?"));
        EXPECT_TRUE(script.shown.isEmpty());
    }
    // OK with six empty boxes asks; No stays in the dialog, Yes leaves it as Cancel.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    // The answers are queued in the order of the two OK clicks below: the first click gets No, the
    // second gets Yes.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    script.steps.push_back([&](QDialog* dialog) {
        byId<QPushButton>(dialog, 1)->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(
            program.Prompter().last().text, QStringLiteral("The Header/Footer content is empty."));
        byId<QPushButton>(dialog, 1)->click();
    });
    choose(QStringLiteral("&Add..."));
    EXPECT_TRUE(script.steps.empty());
    // Even the Yes answer must leave the document unmodified and without a box.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(countForms(*doc->GetPDFDocument(), 0, "Header"), 0);
}

// Four pages drawing through one shared resources dictionary, as office suites write them.
QByteArray sharedResourcesPdf()
{
    qx::pdfcore::Document pdf =
        qx::pdfcore::Document::openMemory(ProgramFixture::PdfBytes(4)).document;
    // The dictionary is an indirect object, so the four pages refer to the same one and a change
    // made through one page is seen by all.
    qx::pdfcore::Object shared =
        qx::pdfcore::Object::addIndirect(pdf, qx::pdfcore::Object::newDictionary(pdf));
    // The font entry of page 0 is carried over, so that the page text can still find its font once
    // the page's own resources are replaced.
    shared.set("Font", qx::pdfcore::pageDictionary(pdf, 0).get("Resources").get("Font"));
    for (int i = 0; i < 4; ++i)
        qx::pdfcore::pageDictionary(pdf, i).set("Resources", shared);
    return qx::pdfcore::saveToMemory(pdf);
}

TEST_F(HeaderFooterProgram, UndoOfRemoveAndUpdateGivesEveryPageItsBoxesBackOverSharedResources)
{
    const QString path = program.Folder() + QStringLiteral("/shared.pdf");
    {
        // The inner scope closes the file, and so flushes it, before the program opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sharedResourcesPdf());
    }
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    showEditRow();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // A centre header drawn alike on every page (one shared form), a page number below.
    auto fill = [](const QString& header) {
        // The header is captured by value because the returned step runs after fill has returned.
        return [header](QDialog* dialog) {
            byId<QPlainTextEdit>(dialog, 2645)->setPlainText(header);
            byId<QPlainTextEdit>(dialog, 2648)->setPlainText(QStringLiteral("<<1>> "));
            byId<QPushButton>(dialog, 1)->click();
        };
    };
    auto expected = [](const QString& header) {
        // Each page lists the header before the page number, in content order; with "Letter" the
        // second page gives "Letter", "2 ".
        std::vector<QStringList> pages;
        for (int i = 0; i < 4; ++i)
            pages.push_back({header, QString::number(i + 1) + u' '});
        return pages;
    };
    auto shown = [&] {
        std::vector<QStringList> pages;
        for (int i = 0; i < 4; ++i)
            pages.push_back(boxTexts(i));
        return pages;
    };
    script.steps.push_back(fill(QStringLiteral("Letter")));
    choose(QStringLiteral("&Add..."));
    ASSERT_TRUE(program.WaitForRendering());
    const std::vector<QStringList> added = expected(QStringLiteral("Letter"));
    ASSERT_EQ(shown(), added);
    // Saving here makes the undo steps below work on a document that has been written in between.
    program.MainFrame()->OnCommand(kCmdFileSave);

    // Remove, undo, redo, undo.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    choose(QStringLiteral("&Remove..."));
    ASSERT_TRUE(program.WaitForRendering());
    // Four empty lists: every page is still read, and none has a box left.
    EXPECT_EQ(shown(), std::vector<QStringList>(4));
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_EQ(shown(), added);
    program.MainFrame()->OnCommand(kCmdEditRedo);
    EXPECT_EQ(shown(), std::vector<QStringList>(4));
    // The second undo shows that a redo leaves the step fit to be undone again.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_EQ(shown(), added);
    program.MainFrame()->OnCommand(kCmdFileSave);

    // Update with a new header, undo, redo, undo.
    script.steps.push_back(fill(QStringLiteral("Memo")));
    choose(QStringLiteral("&Update..."));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(shown(), expected(QStringLiteral("Memo")));
    // Saved in place between the update and its undo.
    program.MainFrame()->OnCommand(kCmdFileSave);
    // This must hold first, or the modified state checked after the undo could be left over from
    // the update itself.
    ASSERT_FALSE(doc->IsModified());
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_EQ(shown(), added);
    // Undoing past the save makes the document differ from the file on disk, so it has to count as
    // modified again.
    EXPECT_TRUE(doc->IsModified());
    program.MainFrame()->OnCommand(kCmdEditRedo);
    EXPECT_EQ(shown(), expected(QStringLiteral("Memo")));
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_EQ(shown(), added);
    // Undo of the Add leaves the file as it was.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    // Remove and Update are both undone by now, so this undo reaches the Add, although the file
    // was saved three times since.
    EXPECT_EQ(shown(), std::vector<QStringList>(4));
    qx::test::SaveChecked(program, doc, QStringLiteral("undone.pdf"));
}

}  // namespace
