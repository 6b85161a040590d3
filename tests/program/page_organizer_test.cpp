// The page organizer in the running program: its module, its manager and its tool-pane buttons.
#include "program_fixture.h"

#include "editing/page_input_edit.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pages/po_delete_dlg.h"
#include "pages/po_mgr.h"
#include "pages/po_module.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/prompts.h"
#include "shell/child_frame.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "ui/ui_types.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

namespace {

using qx::pdfcore::Document;
using qx::platform::IDNO;
using qx::platform::IDYES;
using qx::platform::PromptKind;
using qx::test::ProgramFixture;

// An undoable step that does nothing, to see whether the history is emptied.
class NoOpItem final : public IPDE_UndoItem {
public:
    void Undo() override {}
    void Redo() override {}
    QString& GetName(QString& out) override { return out = QStringLiteral("step"); }
    void Release() override { delete this; }
};

// Answers the next modal dialogs of the program, one step each, once each is shown.
class DialogScript : public QObject {
public:
    DialogScript() { qApp->installEventFilter(this); }
    ~DialogScript() override { qApp->removeEventFilter(this); }
    std::deque<std::function<void(QDialog*)>> steps;

    template <class T> static T* findById(QWidget* dialog, int id)
    {
        for (T* child : dialog->findChildren<T*>())
            if (qx::host::GetDlgCtrlID(child) == id)
                return child;
        return nullptr;
    }
    // Types the range, ticks the check boxes given by id, presses OK.
    static std::function<void(QDialog*)> rangeAndOk(
        int editId, const QString& range, std::vector<int> checks = {})
    {
        return [=](QDialog* dialog) {
            auto* edit = findById<CGW_PageInputEdit>(dialog, editId);
            ASSERT_NE(edit, nullptr);
            edit->setText(range);
            for (int id : checks)
                findById<QCheckBox>(dialog, id)->setChecked(true);
            findById<QPushButton>(dialog, 1)->click();
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        // A dialog without a step is cancelled.
        std::function<void(QDialog*)> step = [](QDialog* d) { d->reject(); };
        if (!steps.empty()) {
            step = std::move(steps.front());
            steps.pop_front();
        }
        QPointer<QDialog> guarded = dialog;
        QTimer::singleShot(0, dialog, [guarded, step] {
            if (guarded)
                step(guarded);
        });
        return false;
    }
};

class ProgramPageOrganizer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(10));
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
        mgr = static_cast<CPDE_POMgr*>(program.Host()->GetPOMgr());
        ASSERT_NE(mgr, nullptr);
        undo = GetUndoInterface(program.Host());
        ASSERT_NE(undo, nullptr);
        undo->AddItem(doc, new NoOpItem, kUndoDocumentStack);
        ASSERT_TRUE(undo->CanUndo(doc));
    }

    QStringList pageTexts()
    {
        QStringList out;
        const Document* core = doc->GetPDFDocument();
        for (int i = 0; i < core->pageCount(); ++i) {
            const QByteArray content =
                qx::pdfcore::pageDictionary(*core, i).get("Contents").readDecoded();
            const int at = content.indexOf("(Page ");
            out << QString::fromLatin1(content.mid(at + 1, content.indexOf(')', at) - at - 1));
        }
        return out;
    }

    ProgramFixture program;
    IPDE_PEDocument* doc = nullptr;
    CPDE_POMgr* mgr = nullptr;
    IPDE_Undo* undo = nullptr;
};

TEST_F(ProgramPageOrganizer, ModuleIsRegisteredAndItsButtonsFollowTheDocument)
{
    auto* module = dynamic_cast<CPDE_POModule*>(program.Host()->GetModuleByName("PageOrganizer"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetMgr(), mgr);
    IReader_UIMgr* ui = program.Host()->GetUIMgr();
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

TEST_F(ProgramPageOrganizer, DeletingWithoutDialogRemovesTheRunsEmptiesUndoAndSaves)
{
    const IReader_PageOrganizeMgr::PageList pages {1, 2, 3, 6};
    program.Prompter().answerMessageBox(IDYES);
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
        program.Prompter().clear();
        program.Prompter().answerMessageBox(c.answer);
        EXPECT_EQ(mgr->DeletePages(c.pages, 0), 0);
        EXPECT_EQ(program.Prompter().count(PromptKind::MessageBox), c.boxes);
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
    page.remove("Rotate");
    page.get("Parent").set("Rotate", qx::pdfcore::Object::integer(90));
    qx::pdfcore::setPageRotation(*core, 1, 0);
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

    undo->AddItem(doc, new NoOpItem, kUndoDocumentStack);
    const IReader_PageOrganizeMgr::PageList empty;
    EXPECT_EQ(mgr->RotatePages(nullptr, &empty, 0), 0);
    EXPECT_TRUE(undo->CanUndo(doc));
}

TEST_F(ProgramPageOrganizer, DeleteDialogRemovesTheTypedPagesAtOnce)
{
    DialogScript script;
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
    script.steps.push_back(DialogScript::rangeAndOk(1428, QStringLiteral("5,2,5"), {1423}));
    program.Prompter().answerFolder(folder);
    ASSERT_EQ(mgr->ExtractPages(nullptr), 1);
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
    script.steps.push_back(DialogScript::rangeAndOk(1428, QStringLiteral("3,1,3"), {1424}));
    ASSERT_EQ(mgr->ExtractPages(nullptr), 1);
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
    CPDE_PODeleteDlg dlg(program.Host(), nullptr);
    ASSERT_TRUE(program.Open(program.MakePdf(3, QStringLiteral("other.pdf"))));
    IPDE_PEDocument* other = program.ActiveView()->GetDocFacade();
    ASSERT_NE(other, doc);
    undo->AddItem(other, new NoOpItem, kUndoDocumentStack);
    DialogScript script;
    script.steps.push_back(DialogScript::rangeAndOk(1386, QStringLiteral("1")));
    EXPECT_EQ(dlg.DoModal(), qx::platform::IDCANCEL);
    EXPECT_EQ(doc->GetPageCount(), 10);
    EXPECT_EQ(other->GetPageCount(), 3);
    EXPECT_TRUE(undo->CanUndo(other));
}

}  // namespace
