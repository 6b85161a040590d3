// Inserting, replacing, swapping, duplicating and moving pages in the running program, through
// the page organizer's dialogs driven by their control ids.
#include "dialog_script.h"
#include "page_labels.h"
#include "program_fixture.h"

#include "editing/cmdlg_spin_edit.h"
#include "editing/page_input_edit.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pages/dialogs/po_arrange_dlg.h"
#include "pages/dialogs/po_insert_dlg.h"
#include "pages/dialogs/po_replace_dlg.h"
#include "pages/po_mgr.h"
#include "pages/po_preview.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <functional>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Rect;
using qx::platform::IDNO;
using qx::platform::IDYES;
using qx::platform::PromptKind;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

using qx::test::NoOpItem;

// Control id 1 is the dialog's OK button. click() emits its signal before it returns, so a step
// can look at the dialog straight afterwards, for instance to see whether it refused and stayed
// open.
void clickOk(QDialog* dialog)
{
    DialogScript::findById<QPushButton>(dialog, 1)->click();
}

// Clicks the radio button instead of just checking it, so that code waiting for a click runs as it
// does for a user. The choice is the button's id in the group. An unknown id would give a null
// button here.
void choose(QButtonGroup* group, int choice)
{
    group->button(choice)->click();
}

// Each test starts with a ten-page document and one entry in its undo history. Dialog steps are
// queued before the call that opens the dialog, because that call comes back only once the step
// has closed it. Steps run in the order they were queued, one per dialog.
class ProgramPageArrange : public ::testing::Test {
protected:
    void SetUp() override { Reopen(10); }

    // Opens a new document of that many pages (a file of its own each time).
    void Reopen(int pages)
    {
        // Start is also reached when the program already runs, since several tests call Reopen
        // again. A failed ASSERT leaves only this function, not a test body that called it.
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(
            program.Open(program.MakePdf(pages, QStringLiteral("doc-%1.pdf").arg(++m_opened))));
        // The facade belongs to the document just opened, so it is fetched again on each call;
        // pointers a test copied before a Reopen are out of date.
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
        mgr = static_cast<CPDE_POMgr*>(program.Host()->GetPOMgr());
        ASSERT_NE(mgr, nullptr);
        undo = GetUndoInterface(program.Host());
        // Gives the history something to lose. If CanUndo answers false after a page operation,
        // that operation has cleared the history.
        undo->AddItem(doc, new NoOpItem, kUndoDocumentStack);
    }

    static QStringList textsOf(const Document& core) { return qx::test::PageLabels(core); }
    QStringList texts() { return textsOf(*doc->GetPDFDocument()); }
    // "1 2 -" as page labels.
    static QStringList numbers(const char* list)
    {
        // "1 2 -" becomes "Page 1", "Page 2", "-", where the dash is the entry expected for a
        // blank page. Tokens must be separated by exactly one space, because a second space would
        // add an empty token and so the entry "Page ".
        QStringList out;
        for (const QString& n : QString::fromLatin1(list).split(QLatin1Char(' ')))
            out << (n == QLatin1String("-") ? n : QStringLiteral("Page ") + n);
        return out;
    }

    // Saves a copy, checks it with qpdf and answers it reopened.
    Document saveAndReopen(const QString& name)
    {
        const QString copy = program.Folder() + QLatin1Char('/') + name;
        // The answer has to be waiting before the command runs, since Save As asks for the path
        // while OnCommand is still at work.
        program.Prompter().answerSaveFile(copy, 0);
        program.MainFrame()->OnCommand(kCmdFileSaveAs);
        ProgramFixture::ProcessEvents();
        // execute answers the exit code, or a negative value when the tool can't be started, so a
        // machine without qpdf fails here as well.
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
        qx::pdfcore::OpenResult saved = Document::open(copy);
        EXPECT_TRUE(saved);
        // The checks above don't stop the function, so a failed open still gets here. Callers test
        // isNull() before they use the result.
        return saved.document;
    }

    // Members are destroyed in reverse order, so the script goes before the program whose dialogs
    // it answers.
    ProgramFixture program;
    IPDE_PEDocument* doc = nullptr;
    CPDE_POMgr* mgr = nullptr;
    IPDE_Undo* undo = nullptr;
    DialogScript script;
    int m_opened = 0;
};

TEST_F(ProgramPageArrange, BlankPagesTakeTheSizeFromTheSettingsAndStartAtTheOrigin)
{
    // A neighbour whose media box does not start at the origin.
    qx::pdfcore::setPageBox(
        *doc->GetPDFDocument(), 1, qx::pdfcore::PageBox::Media, Rect {700, 0, 1300, 800});
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POInsertDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Insert Blank Pages"));
        // Choice 1 means after the page in AfterBox. With 2 there, the blank page gets index 2,
        // right behind the page whose box was moved.
        choose(dlg->PositionGroup(), 1);
        dlg->AfterBox()->SetValue(2, 1);
        clickOk(d);
    });
    // The manager answers 1 when the dialog was accepted and 0 when it was cancelled.
    ASSERT_EQ(mgr->InsertBlankPages(0), 1);
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 11);
    EXPECT_EQ(texts(), numbers("1 2 - 3 4 5 6 7 8 9 10"));
    // 612 by 792 at the origin shows that neither the offset of 700 nor the 600 by 800 size was
    // copied from the page before it.
    EXPECT_EQ(qx::pdfcore::pageBox(*doc->GetPDFDocument(), 2, qx::pdfcore::PageBox::Media),
        (Rect {0, 0, 612, 792}));
    EXPECT_FALSE(undo->CanUndo(doc));

    // Other sizes from the settings, at the end of the document.
    IReader_RegistryManager* settings = program.Host()->GetRegistryManager();
    PDE_HKEY key = settings->OpenSection(QStringLiteral("Settings\\CreatePDF"));
    ASSERT_NE(key, nullptr);
    // The settings hold hundredths of a point: 59500 is a width of 595 and 84200 a height of 842.
    settings->WriteKeyInt(key, QStringLiteral("PageWidth"), 59500);
    settings->WriteKeyInt(key, QStringLiteral("PageHeight"), 84200);
    settings->CloseKey(key);
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POInsertDlg*>(d);
        // Choice 3 puts the pages at the end. Two more after the eleven make 13, so the last one
        // has index 12.
        choose(dlg->PositionGroup(), 3);
        dlg->CountBox()->SetValue(2, 1);
        clickOk(d);
    });
    ASSERT_EQ(mgr->InsertBlankPages(0), 1);
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 13);
    EXPECT_EQ(qx::pdfcore::pageBox(*doc->GetPDFDocument(), 12, qx::pdfcore::PageBox::Media),
        (Rect {0, 0, 595, 842}));

    Document saved = saveAndReopen(QStringLiteral("blank.pdf"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.pageCount(), 13);
    EXPECT_EQ(textsOf(saved), numbers("1 2 - 3 4 5 6 7 8 9 10 - -"));
    EXPECT_EQ(qx::pdfcore::pageBox(saved, 2, qx::pdfcore::PageBox::Media), (Rect {0, 0, 612, 792}));

    // Cancel inserts nothing and keeps the history.
    undo->AddItem(doc, new NoOpItem, kUndoDocumentStack);
    EXPECT_EQ(mgr->InsertBlankPages(0), 0);
    EXPECT_EQ(doc->GetPageCount(), 13);
    EXPECT_TRUE(undo->CanUndo(doc));
}

TEST_F(ProgramPageArrange, ToolPaneButtonsRunTheInsertAndReplaceDialogs)
{
    const QString other = program.MakePdf(3, QStringLiteral("other.pdf"));
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
    // The asserts inside leave only this lambda. A missing or disabled button is reported with its
    // name, and the test then goes on to its later checks.
    const auto press = [&](const char* name) {
        PDE_ToolPaneButtonInfo* button = ui->FindTaskPanelButton("Pages", "Pages", name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled(button->userData)) << name;
        button->onExecute(button->userData);
    };
    QStringList seen;
    const auto record = [&seen](QDialog* d) {
        // The meta-object gives the class of the actual dialog although the pointer is a plain
        // QDialog, which shows which dialog each button opened.
        seen << QString::fromLatin1(d->metaObject()->className());
        d->reject();
    };
    script.steps.push_back(record);
    press("InsertBlank");
    // Replacing asks for the source file first and opens its dialog afterwards, so both an answer
    // and a step are queued before the press.
    program.Prompter().answerOpenFile({other});
    script.steps.push_back(record);
    // press looks the button up by this string, so it has to equal the registered name letter for
    // letter.
    press("RepalcePage");
    EXPECT_EQ(seen, (QStringList {"CPDE_POInsertDlg", "CPDE_POReplaceDlg"}));
    EXPECT_EQ(doc->GetPageCount(), 10);

    // Insert From File: the file's pages after the last page.
    program.Prompter().answerOpenFile({other});
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POInsertFileDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        // Choice 1 is the last page, and the location is left at its default. The three pages
        // follow page 10, which makes 13.
        choose(dlg->PageGroup(), 1);
        clickOk(d);
    });
    press("InsertPage");
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 13);
    EXPECT_EQ(texts(), numbers("1 2 3 4 5 6 7 8 9 10 1 2 3"));
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ProgramPageArrange, InsertPositionsOfTheInsertDialogs)
{
    // The document has ten pages and the index counts from 0. Before page 4 gives 3 and after page
    // 10 gives 10, while choices 2 and 3 give 0 and 10 whatever the two boxes hold.
    const struct {
        int choice;
        int before;
        int after;
        int index;
    } cases[] = {{0, 1, 1, 0}, {2, 5, 5, 0}, {1, 1, 10, 10}, {3, 5, 5, 10}, {0, 4, 1, 3}};
    for (const auto& c : cases) {
        CPDE_POInsertDlg dlg(program.Host(), 0, 2);
        // The dialog is not executed here, so its controls are set up by a direct call.
        dlg.OnInitDialog();
        choose(dlg.PositionGroup(), c.choice);
        // Both boxes are filled in every case, so that a value from the box that doesn't belong to
        // the choice would show up in the index.
        dlg.BeforeBox()->SetValue(c.before, 1);
        dlg.AfterBox()->SetValue(c.after, 1);
        EXPECT_EQ(dlg.GetInsertIndex(), c.index) << c.choice;
    }
    // The count box goes to 1000 in the blank-pages mode only.
    CPDE_POInsertDlg blank(program.Host(), 0, 0);
    blank.OnInitDialog();
    EXPECT_EQ(blank.CountBox()->GetMaximum(), 1000);
    // isHidden() tells whether the control itself was hidden. isVisible() would be false for both
    // dialogs, because neither is on screen.
    EXPECT_FALSE(blank.CountBox()->isHidden());
    CPDE_POInsertDlg plain(program.Host(), 0, 2);
    plain.OnInitDialog();
    EXPECT_TRUE(plain.CountBox()->isHidden());

    // Last with Before gives 9, in front of the tenth page, and First with After gives 1. Typed
    // pages are brought into range: 0 counts as page 1, so before it is index 0, and 999 counts as
    // page 10, so after it is index 10.
    const struct {
        int choice;    // 0 First, 1 Last, 2 Page
        int location;  // 0 After, 1 Before
        const char* page;
        int index;
    } fileCases[] = {{1, 0, "1", 10}, {1, 1, "1", 9}, {0, 0, "1", 1}, {0, 1, "1", 0},
        {2, 1, "0", 0}, {2, 0, "999", 10}};
    for (const auto& c : fileCases) {
        CPDE_POInsertFileDlg dlg(program.Host(), 0, 1);
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.Location()->itemText(0), QStringLiteral("After"));
        choose(dlg.PageGroup(), c.choice);
        dlg.Location()->setCurrentIndex(c.location);
        dlg.PageEdit()->setText(QString::fromLatin1(c.page));
        dlg.accept();
        EXPECT_EQ(dlg.InsertIndex(), c.index) << c.choice << " " << c.page;
    }
}

TEST_F(ProgramPageArrange, ReplaceTakesAtMostTheTypedRangeAfterYes)
{
    const QString other = program.MakePdf(3, QStringLiteral("other.pdf"));
    // The shorter of the two ranges decides. From 5 to 3 is read as 3 to 5. With "1-2" only pages
    // 3 and 4 are replaced and page 5 stays. For the single page 9 only the first page of "1-3" is
    // used.
    const struct {
        int from;
        int to;
        const char* field;
        const char* result;
    } cases[] = {
        {5, 3, "1-3", "1 2 1 2 3 6 7 8 9 10"},
        {3, 5, "1-2", "1 2 1 2 5 6 7 8 9 10"},
        {9, 9, "1-3", "1 2 3 4 5 6 7 8 1 10"},
    };
    for (const auto& c : cases) {
        Reopen(10);
        // Drops the answers and records of the previous case, so that last() below belongs to this
        // one.
        program.Prompter().clear();
        program.Prompter().answerOpenFile({other});
        program.Prompter().answerMessageBox(IDYES);
        // c is captured by reference, which holds because the step runs inside ReplacePages in the
        // same turn of the loop.
        script.steps.push_back([&c](QDialog* d) {
            auto* dlg = dynamic_cast<CPDE_POReplaceDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            // Read before any edit: the field starts with the whole range of the three-page file.
            EXPECT_EQ(dlg->RangeEdit()->text(), QStringLiteral("1-3"));
            dlg->FromBox()->SetValue(c.from, 1);
            dlg->ToBox()->SetValue(c.to, 1);
            dlg->RangeEdit()->setText(QString::fromLatin1(c.field));
            clickOk(d);
        });
        ASSERT_EQ(mgr->ReplacePages(nullptr), 1) << c.field;
        // The blank after the question mark is part of the message and of the comparison.
        EXPECT_EQ(program.Prompter().last().text,
            QStringLiteral("Do you want to permanently replace these pages? "));
        EXPECT_EQ(texts(), numbers(c.result)) << c.from << "-" << c.to;
        EXPECT_FALSE(undo->CanUndo(doc));
    }
    ASSERT_TRUE(program.WaitForRendering());
    // Only the last case's document is still the active one, so the saved file has to match the
    // third result.
    Document saved = saveAndReopen(QStringLiteral("replaced.pdf"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(textsOf(saved), numbers("1 2 3 4 5 6 7 8 1 10"));
}

TEST_F(ProgramPageArrange, ReplaceNoKeepsTheDialogAndTheFieldFollowsTheFile)
{
    const QString one = program.MakePdf(1, QStringLiteral("one.pdf"));
    const QString twelve = program.MakePdf(12, QStringLiteral("twelve.pdf"));
    for (const auto& [path, text] : {std::pair {one, "1"}, std::pair {twelve, "1-12"}}) {
        program.Prompter().clear();
        program.Prompter().answerOpenFile({path});
        program.Prompter().answerMessageBox(IDNO);
        bool stayed = false;
        // The text is copied into a variable of its own because a lambda can't capture a
        // structured binding before C++20.
        const QString expected = QString::fromLatin1(text);
        script.steps.push_back([&stayed, expected](QDialog* d) {
            auto* dlg = dynamic_cast<CPDE_POReplaceDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            // A file with one page is offered as "1", not as "1-1".
            EXPECT_EQ(dlg->RangeEdit()->text(), expected);
            clickOk(d);
            stayed = d->isVisible();
            // After No the dialog is still open, so the step has to close it; ReplacePages could
            // not return otherwise.
            d->reject();
        });
        EXPECT_EQ(mgr->ReplacePages(nullptr), 0);
        EXPECT_TRUE(stayed);
        EXPECT_EQ(texts(), numbers("1 2 3 4 5 6 7 8 9 10"));
        // Nothing was replaced, so the entry added by SetUp is still there.
        EXPECT_TRUE(undo->CanUndo(doc));
    }

    // A file that does not open is refused before any dialog.
    const QString broken = program.Folder() + QStringLiteral("/broken.pdf");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a pdf at all");
    file.close();
    program.Prompter().clear();
    program.Prompter().answerOpenFile({broken});
    // This step is not meant to run. If a dialog did appear, it would record the failure and close
    // it so that the test can go on.
    script.steps.push_back([](QDialog* d) {
        ADD_FAILURE() << "dialog shown";
        d->reject();
    });
    EXPECT_EQ(mgr->ReplacePages(nullptr), 0);
    EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 1);
    // Removes the step that was left over, as no dialog consumed it.
    script.steps.clear();
}

TEST_F(ProgramPageArrange, MoveRefusesMovesWithoutEffectAndMovesScatteredPages)
{
    int refused = 0;
    script.steps.push_back([this, &refused](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POMovePageDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->RangeEdit()->setText(QStringLiteral("3-5"));
        // Pages 3-5 fill indexes 2 to 4. Before 3 to 6 and after 2 to 5 all name a gap from index
        // 2 to 5, at an edge of the block or inside it, so putting the block there leaves the
        // order as it was.
        const std::pair<int, int> noEffect[] = {
            {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 2}, {1, 3}, {1, 4}, {1, 5}};
        for (const auto& [choice, page] : noEffect) {
            choose(dlg->PositionGroup(), choice);
            (choice == 0 ? dlg->BeforeBox() : dlg->AfterBox())->SetValue(page, 1);
            // Taken anew for each attempt, so that one more message box can be put down to this
            // click.
            const int before = program.Prompter().count(PromptKind::MessageBox);
            clickOk(d);
            if (d->isVisible() && program.Prompter().count(PromptKind::MessageBox) == before + 1 &&
                program.Prompter().last().text == QStringLiteral("This operation has no effect."))
                ++refused;
        }
        // After page 6 is the first target that changes the order, so this OK closes the dialog.
        choose(dlg->PositionGroup(), 1);
        dlg->AfterBox()->SetValue(6, 1);
        clickOk(d);
    });
    ASSERT_EQ(mgr->MovePages(0, nullptr, 1), 1);
    EXPECT_EQ(refused, 8);
    EXPECT_EQ(texts(), numbers("1 2 6 3 4 5 7 8 9 10"));

    Reopen(10);
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POMovePageDlg*>(d);
        // Page 2 already stands right before page 3, so it stays where it is and page 7 joins it.
        // The listed pages end up side by side in their own order.
        dlg->RangeEdit()->setText(QStringLiteral("2,7"));
        choose(dlg->PositionGroup(), 0);
        dlg->BeforeBox()->SetValue(3, 1);
        clickOk(d);
    });
    ASSERT_EQ(mgr->MovePages(0, nullptr, 1), 1);
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 10);
    EXPECT_EQ(texts(), numbers("1 2 7 3 4 5 6 8 9 10"));
    EXPECT_FALSE(undo->CanUndo(doc));
    Document saved = saveAndReopen(QStringLiteral("moved.pdf"));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(textsOf(saved), numbers("1 2 7 3 4 5 6 8 9 10"));

    // Without the dialog: the listed pages go before the destination.
    const IReader_PageOrganizeMgr::PageList first {0};
    ASSERT_EQ(mgr->MovePages(10, &first, 0), 1);
    EXPECT_EQ(texts(), numbers("2 7 3 4 5 6 8 9 10 1"));
}

TEST_F(ProgramPageArrange, DuplicateRepeatsThePagesAndSwapExchangesTwo)
{
    Reopen(5);
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_PODuplicateDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->CopiesBox()->GetMaximum(), 50);
        dlg->RangeEdit()->setText(QStringLiteral("2-3"));
        // Choice 3 appends. Three copies of two pages add six to the five, and the run repeats as
        // 2 3 2 3 2 3 rather than 2 2 2 3 3 3.
        choose(dlg->PositionGroup(), 3);
        dlg->CopiesBox()->SetValue(3, 1);
        clickOk(d);
    });
    ASSERT_EQ(mgr->DuplicatePages(0, nullptr, 1), 1);
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 11);
    EXPECT_EQ(texts(), numbers("1 2 3 4 5 2 3 2 3 2 3"));
    EXPECT_FALSE(undo->CanUndo(doc));

    // Without the dialog one copy is made.
    const IReader_PageOrganizeMgr::PageList fifth {4};
    ASSERT_EQ(mgr->DuplicatePages(0, &fifth, 0), 1);
    EXPECT_EQ(texts(), numbers("5 1 2 3 4 5 2 3 2 3 2 3"));

    // Swap: the same page twice is refused, first and last are exchanged.
    bool refused = false;
    script.steps.push_back([this, &refused](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POSwapDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        dlg->SwapBox()->SetValue(4, 1);
        dlg->ForBox()->SetValue(4, 1);
        clickOk(d);
        // Read before the second OK, while the refusal is still the last message and the dialog
        // should still be open.
        refused = d->isVisible() &&
            program.Prompter().last().text == QStringLiteral("Please select two different pages.");
        dlg->SwapBox()->SetValue(1, 1);
        // Page 12 is the last one now, so its "3" and the "5" at the front change places.
        dlg->ForBox()->SetValue(12, 1);
        clickOk(d);
    });
    ASSERT_EQ(mgr->SwapPages(0, 0, 1), 1);
    EXPECT_TRUE(refused);
    EXPECT_EQ(texts(), numbers("3 1 2 3 4 5 2 3 2 3 2 5"));
    // Without the dialog the two numbers are indexes from 0, so pages 2 and 3 are exchanged.
    ASSERT_EQ(mgr->SwapPages(1, 2, 0), 1);
    EXPECT_EQ(texts(), numbers("3 2 1 3 4 5 2 3 2 3 2 5"));
}

TEST_F(ProgramPageArrange, PreviewRendersTheLastPageAskedForAndKeepsItsSwitch)
{
    IReader_RegistryManager* settings = program.Host()->GetRegistryManager();
    // Starts at a value no render count can have, so the check below fails if the step didn't run.
    int renders = -1;
    int rendered = 0;
    int shownHeight = 0;
    int clearedHeight = 0;
    script.steps.push_back([&](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POSwapDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        CPDE_POPreviewPane* pane = dlg->Pane();
        // Cleared by default: the preview is hidden from the start.
        EXPECT_FALSE(pane->ShowCheck()->isChecked());
        EXPECT_TRUE(pane->Frame()->isHidden());
        // Measured before the switch is clicked, since the dialog is expected to grow when the
        // preview appears.
        clearedHeight = d->height();
        pane->ShowCheck()->click();
        ProgramFixture::ProcessEvents();
        EXPECT_FALSE(pane->Frame()->isHidden());
        shownHeight = d->height();
        EXPECT_FALSE(pane->ScrollBar()->isHidden());
        EXPECT_EQ(pane->ScrollBar()->maximum(), 10);
        // Two requests follow each other without a return to the event loop. Rendering is delayed,
        // so the count is still 0 right after them, and later a single render takes place, for
        // page 8 and not for 7.
        pane->PageBox()->GetEdit()->setText(QStringLiteral("7"));
        pane->PageBox()->GetEdit()->setText(QStringLiteral("8"));
        EXPECT_EQ(pane->RenderCount(), 0);
        ProgramFixture::WaitFor([pane] { return pane->RenderCount() > 0; }, 2000);
        renders = pane->RenderCount();
        rendered = pane->Previewer()->GetRenderedPage();
        EXPECT_EQ(pane->ScrollBar()->value(), 8);
        d->reject();
    });
    EXPECT_EQ(mgr->SwapPages(0, 1, 1), 0);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(rendered, 8);
    EXPECT_GT(shownHeight, clearedHeight);
    // The dialog was cancelled, yet the switch is stored: it is a preference and not part of the
    // swap.
    EXPECT_EQ(settings->GetProfileInt(
                  QStringLiteral("PageOrganizer"), QStringLiteral("SwapFileShowPreview"), 0),
        1);

    // The switch survives a restart; each dialog keeps its own.
    program.Stop();
    // Starts the program again and replaces doc, mgr and undo, which belonged to the stopped run.
    // A single page is enough to see the scroll bar hidden.
    Reopen(1);
    bool shown = false;
    bool scrollHidden = false;
    // Starts as true so that the final check fails unless the second step really saw a hidden
    // preview.
    bool moveShown = true;
    script.steps.push_back([&](QDialog* d) {
        auto* pane = dynamic_cast<CPDE_POSwapDlg*>(d)->Pane();
        shown = pane->ShowCheck()->isChecked() && !pane->Frame()->isHidden();
        scrollHidden = pane->ScrollBar()->isHidden();  // one page
        d->reject();
    });
    // Queued together with the swap step; it waits until the duplicate dialog opens. Only the swap
    // dialog's switch was turned on, so this preview has to be hidden.
    script.steps.push_back([&](QDialog* d) {
        moveShown = !dynamic_cast<CPDE_PODuplicateDlg*>(d)->Pane()->Frame()->isHidden();
        d->reject();
    });
    mgr->SwapPages(0, 0, 1);
    mgr->DuplicatePages(0, nullptr, 1);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(scrollHidden);
    EXPECT_FALSE(moveShown);
}

}  // namespace
