// The page organizer in the running program: its module, its manager and its tool-pane buttons.
#include "dialog_script.h"
#include "page_labels.h"
#include "program_fixture.h"

#include "document/content_provider.h"
#include "editing/cmdlg_dialogs.h"
#include "editing/page_input_edit.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pages/po_delete_dlg.h"
#include "pages/po_dlg.h"
#include "pages/po_mgr.h"
#include "pages/po_module.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "shell/shell_dialogs.h"
#include "ui/tool_pane.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

using qx::pdfcore::Document;
using qx::platform::IDNO;
using qx::platform::IDYES;
using qx::platform::PromptKind;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

using qx::test::NoOpItem;

// Exercises the page organizer inside a live program, from its module and buttons through
// deleting, rotating and extracting pages to the loader for source files. The first fixture opens
// ten pages and adds one undo step that does nothing, so CanUndo later tells whether an operation
// emptied the history. Dialogs are handled by steps queued in a DialogScript and message boxes by
// answers queued in the prompter; both have to be queued before the call that brings them up. The
// second fixture starts the program without a document and writes its source files to disk.
class ProgramPageOrganizer : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests use these pointers
    // without checking them again. The document must be open before the active view can be asked
    // for it.
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(10));
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
        // The cast is unchecked and relies on the host's manager being a CPDE_POMgr.
        mgr = static_cast<CPDE_POMgr*>(program.Host()->GetPOMgr());
        ASSERT_NE(mgr, nullptr);
        undo = GetUndoInterface(program.Host());
        ASSERT_NE(undo, nullptr);
        // The item deletes itself in Release, so it must come from new and is not freed here.
        undo->AddItem(doc, new NoOpItem, kUndoDocumentStack);
        ASSERT_TRUE(undo->CanUndo(doc));
    }

    // Labels come from the page contents, so they show which pages are left and in what order,
    // which a count cannot.
    QStringList pageTexts() { return qx::test::PageLabels(*doc->GetPDFDocument()); }

    ProgramFixture program;
    // These three pointers are borrowed from the running program and are not deleted here.
    IPDE_PEDocument* doc = nullptr;
    CPDE_POMgr* mgr = nullptr;
    IPDE_Undo* undo = nullptr;
};

TEST_F(ProgramPageOrganizer, ModuleIsRegisteredAndItsButtonsFollowTheDocument)
{
    // The cast yields null for a missing module as well as for one of another type, so one
    // assertion covers both.
    auto* module = dynamic_cast<CPDE_POModule*>(program.Host()->GetModuleByName("PageOrganizer"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetMgr(), mgr);
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
    // The names are lookup keys and must match the registered ones letter for letter; the labels
    // are what the user reads.
    const struct {
        const char* name;
        const char* label;
        bool enabled;
    } rows[] = {
        {"InsertPage", "Insert From File", true},
        {"InsertBlank", "Insert Blank Page", true},
        {"DeletePage", "Delete", true},
        {"ExtractPage", "Extract", true},
        {"RepalcePage", "Replace", true},
        {"SplitDocument", "Split Document", true},
        {"CropPage", "Crop", true},
        {"RotatePage", "Rotate", true},
    };
    for (const auto& row : rows) {
        PDE_ToolPaneButtonInfo* button = ui->FindTaskPanelButton("Pages", "Pages", row.name);
        ASSERT_NE(button, nullptr) << row.name;
        EXPECT_EQ(button->label, QString::fromLatin1(row.label)) << row.name;
        EXPECT_FALSE(button->tooltip.isEmpty()) << row.name;
        EXPECT_FALSE(button->image.isNull()) << row.name;
        EXPECT_FALSE(button->image2.isNull()) << row.name;
        // Both loops call this function pointer, so a null one has to stop the test here.
        ASSERT_NE(button->isEnabled, nullptr);
        EXPECT_EQ(button->isEnabled(button->userData) != 0, row.enabled) << row.name;
    }
    // A running search turns every button off.
    doc->SetSearchRunning(1);
    for (const auto& row : rows) {
        PDE_ToolPaneButtonInfo* button = ui->FindTaskPanelButton("Pages", "Pages", row.name);
        EXPECT_EQ(button->isEnabled(button->userData), 0) << row.name;
    }
    doc->SetSearchRunning(0);
}

TEST_F(ProgramPageOrganizer, ToolBandShowsThePageButtonsAndDeleteOpensItsDialog)
{
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    ASSERT_NE(pane, nullptr);
    CPE_ToolBtn* head = pane->FindButton("Pages");
    ASSERT_NE(head, nullptr);
    // The buttons are not widgets of their own: the click goes to the pane at the centre of the
    // button's rectangle. That is also why each rectangle below must lie within the pane.
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, head->rect.center());
    ProgramFixture::ProcessEvents();
    // The band has its own keys: InsertFile and ExtractPages here are InsertPage and ExtractPage
    // in the task panel, so the two tables cannot be shared.
    const struct {
        const char* name;
        const char* label;
    } rows[] = {{"InsertFile", "Insert From File"}, {"InsertBlank", "Insert Blank Page"},
        {"DeletePage", "Delete"}, {"ExtractPages", "Extract"}, {"RepalcePage", "Replace"},
        {"SplitDocument", "Split Document"}, {"CropPage", "Crop"}, {"RotatePage", "Rotate"}};
    for (const auto& row : rows) {
        CPE_ToolBtn* button = pane->FindButton(row.name);
        ASSERT_NE(button, nullptr) << row.name;
        EXPECT_FALSE(button->image.isNull()) << row.name;
        EXPECT_TRUE(pane->rect().intersects(button->rect)) << row.name << " is off the band";
    }
    CPE_ToolBtn* deleteButton = pane->FindButton("DeletePage");
    ASSERT_TRUE(deleteButton->QueryEnabled());

    // A click on Delete opens the delete dialog; cancelling it changes nothing.
    DialogScript script;
    int shown = 0;
    // The step runs while the dialog is open and has to close it, or the click below would not
    // return. Counting the calls shows that the dialog really appeared; otherwise the unchanged
    // page count would also pass when nothing opened.
    script.steps.push_back([&shown](QDialog* d) {
        ++shown;
        EXPECT_NE(dynamic_cast<CPDE_PODeleteDlg*>(d), nullptr);
        d->reject();
    });
    QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, deleteButton->rect.center());
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(program.PageCount(), 10);
}

TEST_F(ProgramPageOrganizer, DeletingWithoutDialogRemovesTheRunsEmptiesUndoAndSaves)
{
    // Zero-based indexes for pages 2, 3, 4 and 7, one run of three and a single page. Once the
    // first run is gone, old index 6 has moved to 3, so a deletion that ignored the shift would
    // take the wrong page and the labels would show it.
    const IReader_PageOrganizeMgr::PageList pages {1, 2, 3, 6};
    program.Prompter().answerMessageBox(IDYES);
    // The 0 leaves out the page dialog, but the confirmation box still comes and uses the answer
    // queued above.
    ASSERT_EQ(mgr->DeletePages(&pages, 0), 1);
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Do you want to delete these pages? The operation cannot be undone."));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 6);
    EXPECT_EQ(
        pageTexts(), (QStringList {"Page 1", "Page 5", "Page 6", "Page 8", "Page 9", "Page 10"}));
    EXPECT_FALSE(undo->CanUndo(doc));
    EXPECT_TRUE(doc->IsModified());

    const QString copy = program.Folder() + QStringLiteral("/deleted.pdf");
    program.Prompter().answerSaveFile(copy, 0);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    // A qpdf that cannot be started gives a negative result, so this fails rather than being
    // skipped. It judges the file independently before the program's own reader counts the pages.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.document.pageCount(), 6);
}

TEST_F(ProgramPageOrganizer, RefusedDeletionsChangeNothingAndKeepUndo)
{
    IReader_PageOrganizeMgr::PageList all;
    for (int i = 0; i < 10; ++i)
        all.push_back(i);
    const IReader_PageOrganizeMgr::PageList some {2};
    // The number of boxes shows how far each call gets. With No it ends at the confirmation, one
    // box; all pages with Yes pass the confirmation and then meet the refusal, two boxes; a null
    // list ends before any question, none.
    const struct {
        const IReader_PageOrganizeMgr::PageList* pages;
        int answer;
        int boxes;  // message boxes shown
        const char* lastText;
    } cases[] = {
        {&some, IDNO, 1, "Do you want to delete these pages? The operation cannot be undone."},
        {&all, IDYES, 2, "You cannot delete all pages."},
        {nullptr, IDYES, 0, ""},
    };
    for (const auto& c : cases) {
        // The counts are per case; without clearing, the null list would find the three boxes of
        // the earlier cases instead of none.
        program.Prompter().clear();
        program.Prompter().answerMessageBox(c.answer);
        EXPECT_EQ(mgr->DeletePages(c.pages, 0), 0);
        EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), c.boxes);
        // Without a box there is no record to look at, so the last one is read only when the case
        // expects one.
        if (c.boxes) {
            EXPECT_EQ(program.Prompter().last().text, QString::fromLatin1(c.lastText));
        }
        EXPECT_EQ(doc->GetPageCount(), 10);
        EXPECT_TRUE(undo->CanUndo(doc));
    }
}

TEST_F(ProgramPageOrganizer, RotationAddsQuarterTurnsToTheRotationThePageShows)
{
    Document* core = doc->GetPDFDocument();
    qx::pdfcore::setPageRotation(*core, 0, 270);
    // Page 3 inherits 90 from the page tree.
    qx::pdfcore::Object page = qx::pdfcore::pageDictionary(*core, 2);
    // A page's own Rotate takes precedence over an inherited one, so it has to be removed before
    // the parent's value can apply.
    page.remove("Rotate");
    page.get("Parent").set("Rotate", qx::pdfcore::Object::integer(90));
    // The parent's 90 would also reach this page if it had no entry of its own, so it gets an
    // explicit 0.
    qx::pdfcore::setPageRotation(*core, 1, 0);
    // Directions 0, 1 and 2 add 90, 180 and 270 degrees, modulo 360. So 270 + 90 wraps to 0, 0 +
    // 270 gives 270, and the inherited 90 + 180 gives 270.
    const struct {
        int page;
        int direction;
        int degrees;
    } cases[] = {{0, 0, 0}, {1, 2, 270}, {2, 1, 270}};
    for (const auto& c : cases) {
        const IReader_PageOrganizeMgr::PageList list {c.page};
        EXPECT_EQ(mgr->RotatePages(nullptr, &list, c.direction), 1);
        EXPECT_EQ(qx::pdfcore::pageRotation(*core, c.page), c.degrees) << c.page;
    }
    EXPECT_FALSE(undo->CanUndo(doc));

    // The rotations emptied the history, so a new step is needed to see that an empty page list
    // leaves it alone.
    undo->AddItem(doc, new NoOpItem, kUndoDocumentStack);
    const IReader_PageOrganizeMgr::PageList empty;
    EXPECT_EQ(mgr->RotatePages(nullptr, &empty, 0), 0);
    EXPECT_TRUE(undo->CanUndo(doc));
}

TEST_F(ProgramPageOrganizer, DeleteDialogRemovesTheTypedPagesAtOnce)
{
    DialogScript script;
    // Typed page numbers count from one: 2-4,7 means indexes 1, 2, 3 and 6. That is the same
    // deletion as in the test without the dialog, so the same labels must remain.
    script.steps.push_back(DialogScript::rangeAndOk(1386, QStringLiteral("2-4,7")));
    ASSERT_EQ(mgr->DeletePages(nullptr, 1), 1);
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(program.PageCount(), 6);
    EXPECT_EQ(
        pageTexts(), (QStringList {"Page 1", "Page 5", "Page 6", "Page 8", "Page 9", "Page 10"}));
    EXPECT_FALSE(undo->CanUndo(doc));
}

TEST_F(ProgramPageOrganizer, ExtractingIntoSeparateFilesNamesThemByPage)
{
    const QString folder = program.Folder() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(folder));
    DialogScript script;
    // Page 5 is typed twice and before page 2, yet two files are expected, because a file is named
    // by its page number. The directory listing is sorted by name, so 2 comes before 5 whatever
    // the typed order.
    script.steps.push_back(DialogScript::rangeAndOk(1428, QStringLiteral("5,2,5"), {1423}));
    program.Prompter().answerFolder(folder);
    ASSERT_EQ(mgr->ExtractPages(nullptr), 1);
    // completeBaseName drops only the last suffix, so a name such as a.b.pdf would give a.b.
    const QString base = QFileInfo(doc->GetFilePath(1, 1)).completeBaseName();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
        (QStringList {base + QStringLiteral(" 2.pdf"), base + QStringLiteral(" 5.pdf")}));
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        const QString path = QDir(folder).filePath(name);
        EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
        qx::pdfcore::OpenResult out = Document::open(path);
        ASSERT_TRUE(out);
        EXPECT_EQ(out.document.pageCount(), 1);
    }
    // The source is unchanged and keeps its history.
    EXPECT_EQ(doc->GetPageCount(), 10);
    EXPECT_TRUE(undo->CanUndo(doc));
}

TEST_F(ProgramPageOrganizer, ExtractingOpensOneNewTabAndCanDeleteTheSourcePages)
{
    DialogScript script;
    // The repeated 3 counts once, so the new document has two pages. This run also deletes them
    // from the source, which leaves 10 - 2 = 8 pages and, unlike the extraction into files,
    // empties its history.
    script.steps.push_back(DialogScript::rangeAndOk(1428, QStringLiteral("3,1,3"), {1424}));
    ASSERT_EQ(mgr->ExtractPages(nullptr), 1);
    // Until the new tab is active, the active view still belongs to the source, and reading it too
    // early would test the wrong document.
    ASSERT_TRUE(
        ProgramFixture::WaitFor([&] { return program.ActiveView()->GetDocFacade() != doc; }));
    IPDE_PEDocument* extracted = program.ActiveView()->GetDocFacade();
    EXPECT_EQ(extracted->GetPageCount(), 2);
    const QString name = QFileInfo(doc->GetFilePath(1, 1)).fileName();
    EXPECT_TRUE(program.ActiveFrame()->GetTabTitle().contains(
        QStringLiteral("Extracted pages from ") + name))
        << program.ActiveFrame()->GetTabTitle().toStdString();
    EXPECT_EQ(doc->GetPageCount(), 8);
    EXPECT_FALSE(undo->CanUndo(doc));
}

TEST_F(ProgramPageOrganizer, DialogsOfADocumentThatIsNoLongerActiveChangeNothing)
{
    // The dialog has to be created while the first document is still active. Built after the next
    // line, it would belong to the other document and the test would lose its point.
    CPDE_PODeleteDlg dlg(program.Host(), nullptr);
    ASSERT_TRUE(program.Open(program.MakePdf(3, QStringLiteral("other.pdf"))));
    IPDE_PEDocument* other = program.ActiveView()->GetDocFacade();
    ASSERT_NE(other, doc);
    // Gives the second document a history of its own, so that a stray change to it would show
    // there too.
    undo->AddItem(other, new NoOpItem, kUndoDocumentStack);
    DialogScript script;
    script.steps.push_back(DialogScript::rangeAndOk(1386, QStringLiteral("1")));
    // The script enters a valid page and presses OK, yet the result must be a cancel and neither
    // document may lose a page.
    EXPECT_EQ(dlg.DoModal(), qx::platform::IDCANCEL);
    EXPECT_EQ(doc->GetPageCount(), 10);
    EXPECT_EQ(other->GetPageCount(), 3);
    EXPECT_TRUE(undo->CanUndo(other));
}

// The source-file loader of the page operations, in the running program's dialogs.
class ProgramPageSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The program's own password prompts, not the fixture's Cancel.
        qx::document::SetPasswordDialog({});
        ASSERT_TRUE(program.Start());
    }
    // The state of the portfolio warning outlives a single call and is not held in this fixture.
    // Left set, it would suppress the message in a later test of the same process.
    void TearDown() override { ResetPortfolioWarning(0); }

    // The sample document changed by `edit` and written with `options`.
    QString makeSource(const QString& name, const std::function<void(Document&)>& edit = {},
        const qx::pdfcore::SaveOptions& options = {})
    {
        // The sample is written under another name than the result, so saving does not overwrite
        // the file the document was opened from.
        qx::pdfcore::OpenResult r = Document::open(program.MakePdf(2, name + ".src"));
        // ASSERT macros need a function returning void, so a failed open is only recorded here and
        // the code goes on.
        EXPECT_TRUE(r);
        if (edit)
            edit(r.document);
        const QString path = program.Folder() + QLatin1Char('/') + name;
        qx::pdfcore::saveToFile(r.document, path, options);
        return path;
    }
    // Fills in only the path and the name; passwords and flags are left for the loader to write
    // into the record.
    static FileInfo recordOf(const QString& path)
    {
        FileInfo info;
        info.sourcePath = path;
        info.fileName = QFileInfo(path).fileName();
        return info;
    }
    // Types the password and presses OK: the open password in the program's Password dialog,
    // the permissions password in the common dialogs' prompt.
    static std::function<void(QDialog*)> password(const QString& text, bool open)
    {
        // The text is captured by value because the step runs after this function has returned,
        // when a reference could point to a destroyed string.
        return [text, open](QDialog* dialog) {
            if (open) {
                // The cast also checks the order of the prompts: a permissions prompt where the
                // open password is due fails here.
                auto* box = qobject_cast<CPDF_DlgPassword*>(dialog);
                ASSERT_NE(box, nullptr);
                box->Edit()->setText(text);
            } else {
                auto* box = qobject_cast<CGW_PassWord*>(dialog);
                ASSERT_NE(box, nullptr);
                box->PasswordEdit()->setText(text);
            }
            DialogScript::findById<QPushButton>(dialog, 1)->click();
        };
    }
    // Returns the texts in the order shown, so comparing the whole list checks wording, number and
    // order together.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : program.Prompter().records(PromptKind::MessageBox))
            out << r.text;
        return out;
    }

    ProgramFixture program;
    // Declared after the program and therefore destroyed before it.
    DialogScript script;
};

TEST_F(ProgramPageSources, PasswordsAreAskedUntilRightAndKeptInTheRecord)
{
    qx::pdfcore::SaveOptions locked;
    // The two passwords differ, so opening with the user password does not yet grant the owner's
    // rights and a second prompt is needed.
    locked.encryption = qx::pdfcore::Encryption::Aes256;
    locked.userPassword = QStringLiteral("open1");
    locked.ownerPassword = QStringLiteral("owner1");
    const QString path = makeSource(QStringLiteral("locked.pdf"), {}, locked);
    const QString invalid = QStringLiteral("Invalid password. Please input again.");

    // Open password: the first prompt comes without the message, every later one after it; then
    // the permissions password, asked again after a wrong one.
    FileInfo info = recordOf(path);
    // The steps are used up in order: bad, open1, bad, owner1. One wrong entry at each of the two
    // prompts gives one message each, two in all.
    for (const char* text : {"bad", "open1"})
        script.steps.push_back(password(QString::fromLatin1(text), true));
    for (const char* text : {"bad", "owner1"})
        script.steps.push_back(password(QString::fromLatin1(text), false));
    ASSERT_EQ(OpenSourceDocument(program.Host(), info, 1), 1);
    // An empty list proves that all four prompts appeared, since a missing one would leave its
    // step behind.
    EXPECT_TRUE(script.steps.empty());
    EXPECT_EQ(messages(), (QStringList {invalid, invalid}));
    EXPECT_EQ(info.openPassword, QByteArray("open1"));
    EXPECT_EQ(info.permissionsPassword, QByteArray("owner1"));

    // The same record opens again without a prompt.
    program.Prompter().clear();
    // This step is a guard: should a prompt appear after all, it reports the failure and closes
    // the dialog, so the test does not hang. It must still be queued afterwards, and it is then
    // removed so that the cancel cases below do not run it.
    script.steps.push_back([](QDialog* d) {
        ADD_FAILURE() << "asked again";
        d->reject();
    });
    EXPECT_EQ(OpenSourceDocument(program.Host(), info, 1), 1);
    EXPECT_EQ(script.steps.size(), 1u);
    script.steps.clear();

    // Cancel at either prompt refuses the file.
    for (int cancelAt : {0, 1}) {
        // A new record is needed each time, because the earlier one now holds both passwords and
        // would open without asking.
        FileInfo fresh = recordOf(path);
        if (cancelAt == 1)
            script.steps.push_back(password(QStringLiteral("open1"), true));
        script.steps.push_back([](QDialog* d) { d->reject(); });
        EXPECT_EQ(OpenSourceDocument(program.Host(), fresh, 1), 0) << cancelAt;
        EXPECT_TRUE(script.steps.empty());
    }
}

TEST_F(ProgramPageSources, PortfolioMessageOncePerBatchAndLargeFilesAsk)
{
    const QString plain = makeSource(QStringLiteral("plain.pdf"));
    // A Collection entry in the catalog marks a PDF as a portfolio; an empty dictionary is enough
    // for this check.
    const QString portfolio = makeSource(QStringLiteral("portfolio.pdf"), [](Document& doc) {
        qx::pdfcore::catalog(doc).set("Collection", qx::pdfcore::Object::newDictionary(doc));
    });
    const QStringList batch {plain, portfolio, plain, portfolio, plain};
    // The second round shows that the message returns after the reset. Without the reset at the
    // end of the loop, round 1 would find no message.
    for (int round = 0; round < 2; ++round) {
        program.Prompter().clear();
        int accepted = 0;
        for (const QString& path : batch) {
            FileInfo info = recordOf(path);
            // The result is 1 or 0, so the sum counts accepted files: three of five, as both
            // portfolios are refused although only one message appears.
            accepted += OpenSourceDocument(program.Host(), info, 1);
            EXPECT_EQ(info.isPortfolio, path == portfolio ? 1 : 0);
        }
        EXPECT_EQ(accepted, 3);
        EXPECT_EQ(messages(),
            (QStringList {QStringLiteral("The files you selected include PDF Portfolio(s), PDF "
                                         "Portfolio(s) cannot be added. ")}))
            << round;
        ResetPortfolioWarning(0);  // the caller's reset between batches
    }

    // Over 30 MB the user is asked; No refuses and marks the record, Yes accepts.
    const QString large = makeSource(
        QStringLiteral("large.pdf"),
        [](Document& doc) {
            // Fills 40 MiB with varied bytes. The product is unsigned and wraps modulo 2^32, and
            // its top byte is kept: index 1 gives 158 and index 2 gives 60.
            QByteArray noise(40 * 1024 * 1024, '\0');
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = static_cast<char>((i * 2654435761u) >> 24);
            qx::pdfcore::catalog(doc).set("Padding",
                qx::pdfcore::Object::newStream(doc, noise, qx::pdfcore::StreamEncoding::None));
        },
        [] {
            // Compression is turned off so that the padding reaches the disk at full size.
            qx::pdfcore::SaveOptions o;
            o.compress = false;
            return o;
        }());
    // If the file came out too small, no question would be asked and the cases below would fail
    // for a misleading reason.
    ASSERT_GT(QFileInfo(large).size(), 40ll * 1024 * 1024);
    const struct {
        int answer;
        BOOL result;
        int declined;
    } cases[] = {{IDNO, 0, 1}, {IDYES, 1, 0}};
    for (const auto& c : cases) {
        program.Prompter().clear();
        program.Prompter().answerMessageBox(c.answer);
        FileInfo info = recordOf(large);
        // A last argument of 0 lets the size question come up, while 1, as in the tests above,
        // leaves it out.
        EXPECT_EQ(OpenSourceDocument(program.Host(), info, 0), c.result);
        EXPECT_EQ(info.declined, c.declined);
        EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 1);
    }
    // A small file is not asked about, nor a large one when the caller skips the question.
    program.Prompter().clear();
    FileInfo small = recordOf(plain);
    FileInfo skipped = recordOf(large);
    EXPECT_EQ(OpenSourceDocument(program.Host(), small, 0), 1);
    EXPECT_EQ(OpenSourceDocument(program.Host(), skipped, 1), 1);
    EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), 0);
}

TEST_F(ProgramPageSources, ChosenFileNeedsAPdfExtensionInAnyCase)
{
    const QString upper = program.MakePdf(1, QStringLiteral("UPPER.PDF"));
    const QString bare = program.MakePdf(1, QStringLiteral("nodot"));
    program.Prompter().answerOpenFile({upper});
    FileInfo info;
    // The extension is stored in lower case, while the file name keeps the case it has on disk.
    ASSERT_EQ(ChooseSourceFile(nullptr, program.Host(), info), 1);
    EXPECT_EQ(info.extension, QStringLiteral("pdf"));
    EXPECT_EQ(info.fileName, QStringLiteral("UPPER.PDF"));
    EXPECT_EQ(info.isPdf, 1);

    program.Prompter().clear();
    program.Prompter().answerOpenFile({bare});
    FileInfo refused;
    EXPECT_EQ(ChooseSourceFile(nullptr, program.Host(), refused), 0);
    EXPECT_EQ(messages(), (QStringList {QStringLiteral("\"%1\" Invalid file format.").arg(bare)}));
    // A refused choice must leave the record without a path, so it cannot be taken for a chosen
    // file.
    EXPECT_TRUE(refused.sourcePath.isEmpty());
}

// A one-page file whose trailer names a security handler of `filter`.
QByteArray securedBytes(const QByteArray& filter)
{
    // Objects are numbered by their place in this list, starting at 1. The references 2 0 R and 3
    // 0 R, and the trailer's 1 0 R and 4 0 R, depend on that order.
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Filter /" + filter + " /V 4 /R 4 /Length 128 /P -4 /SubFilter /adbe.pkcs7.s5 " +
            "/Recipients [<3082>] >>",
    };
    QByteArray out = "%PDF-1.6\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, since the table must point at its
        // first byte. The first one is 9, the length of the header line with its newline.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Must be read before the table is added, because startxref gives the position of the xref
    // keyword itself.
    const int xref = out.size();
    // Five entries: the free entry 0 and the four objects. Adding an object means changing this
    // number and Size in the trailer.
    out += "xref\n0 5\n0000000000 65535 f \n";
    // A table entry must be exactly 20 bytes long, so the offset is padded to ten digits, 9
    // becoming 0000000009, and the space before the newline counts too.
    for (int offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<01020304> <01020304>] >>\n";
    out += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

TEST_F(ProgramPageSources, CertificateSecurityIsToldApartFromUnknownHandlers)
{
    // Both files are refused and only the message differs. The filter also serves as the file
    // name, so the first message begins with "Adobe.PubSec.pdf" in quotes.
    const struct {
        const char* filter;
        const char* text;
    } cases[] = {
        {"Adobe.PubSec", "is encrypted with certificate, you doesn't have correct certificate."},
        {"Qel.Unknown", "is encrypted"},
    };
    for (const auto& c : cases) {
        const QString path = program.Folder() + QLatin1Char('/') + QLatin1String(c.filter) + ".pdf";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(securedBytes(c.filter));
        // Closing writes out buffered bytes, so the loader finds the complete file.
        file.close();
        program.Prompter().clear();
        FileInfo info = recordOf(path);
        EXPECT_EQ(OpenSourceDocument(program.Host(), info, 1), 0);
        EXPECT_EQ(messages(),
            (QStringList {QStringLiteral("\"%1\" %2").arg(info.fileName, QLatin1String(c.text))}))
            << c.filter;
    }
}

// A security service whose one method claims every document under the given name.
class ClaimingSecurity final : public IReader_SecurityHandler, public IReader_SecurityMethod {
public:
    // GetName returns a pointer into this array, so a name obtained earlier must not be used after
    // the next assignment.
    QByteArray name;
    // Returned as the result of the permission check; nonzero means that access is restricted.
    BOOL restricted = 0;
    const char* GetName() override { return name.constData(); }
    QString GetTitle() override { return QString::fromLatin1(name); }
    BOOL IsAvailable() override { return 1; }
    BOOL IsAppliedTo(IPDE_PEDocument*) override { return 1; }
    BOOL CanChangeSettings() override { return 0; }
    BOOL ChangeSettings(QWidget*, BOOL*) override { return 0; }
    BOOL RemoveSecurity() override { return 0; }
    QWidget* CreateSettingsWindow(IPDE_App*, QWidget*) override { return nullptr; }
    void DestroySettingsWindow(QWidget*) override {}
    BOOL RegisterSecurityMethod(IReader_SecurityMethod*) override { return 0; }
    // The object is handler and method in one, so it returns itself for any document and needs no
    // registration.
    IReader_SecurityMethod* FindSecurityMethod(IPDE_PEDocument*) override { return this; }
    BOOL CanChangeSecurity(IPDE_PEDocument*) override { return 0; }
    BOOL ConfirmChangeSecurity(IPDE_PEDocument*) override { return 0; }
    BOOL HasSecurityMethod(IPDE_PEDocument*) override { return 1; }
    BOOL CheckPermissionAccess(IPDE_PEDocument*) override { return restricted; }
    BOOL RemoveSecurity(IPDE_PEDocument*) override { return 0; }
};

TEST_F(ProgramPageSources, PageCopyAsksTheSecurityMethodOfAnEncryptedDocument)
{
    qx::pdfcore::SaveOptions secured;
    secured.encryption = qx::pdfcore::Encryption::Aes128;
    secured.ownerPassword = QStringLiteral("owner");  // opens without a password
    const QString path = makeSource(QStringLiteral("secured.pdf"), {}, secured);
    const QString plainPath = makeSource(QStringLiteral("plain.pdf"));
    // The active view changes with each opened file, so the plain document is fetched before the
    // secured one is opened.
    ASSERT_TRUE(program.Open(plainPath));
    IPDE_PEDocument* plain = program.ActiveView()->GetDocFacade();
    ASSERT_TRUE(program.Open(path));
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, plain);

    // The test's handler is a local object that is gone before the fixture's program is, so the
    // host must get its own handler back. The checks from here on are EXPECT, which do not return
    // early, so the last line is reached even when one fails.
    IReader_SecurityHandler* real = program.Host()->GetSecurityHandler();
    ClaimingSecurity security;
    program.Host()->SetSecurityHandler(&security);
    // Under RMS Encryption the flag decides: 0 allows copying and 1 forbids it. The Password case
    // is refused although its flag is 0, so there the name alone is enough.
    const struct {
        const char* method;
        BOOL restricted;
        BOOL allowed;
    } cases[] = {
        {"RMS Encryption", 0, 1}, {"RMS Encryption", 1, 0},
        {"Password", 0, 0},  // any other claiming method forbids copying
    };
    for (const auto& c : cases) {
        security.name = c.method;
        security.restricted = c.restricted;
        EXPECT_EQ(IsPageCopyAllowed(doc, program.Host()), c.allowed) << c.method;
        // The handler claims this document too, but without encryption its answer must not matter,
        // whatever name and flag are set.
        EXPECT_EQ(IsPageCopyAllowed(plain, program.Host()), 1) << "not encrypted";
    }
    program.Host()->SetSecurityHandler(nullptr);
    EXPECT_EQ(IsPageCopyAllowed(doc, program.Host()), 1);  // no service: allowed
    program.Host()->SetSecurityHandler(real);
}

}  // namespace
