// The Bates Number button in the running program: Add Files with three PDFs, Output... with a
// target folder, names from the Bates numbers and a log folder, OK; the header/footer settings
// in batch mode; the summary, the three numbered files and Bates.log. Remove with a document
// open works on that document.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "program_fixture.h"
#include "tool_pane_click.h"

#include "host/app_impl.h"
#include "pagedesign/pd_batch_job.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_hf_settings.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using qx::test::DialogScript;
using qx::test::ProgramFixture;
using namespace qx::pagedesign::test;

// GoogleTest builds a new fixture object for each test, so a test gets its own `program` and the
// prompt answers queued for one test are gone in the next.
class BatesProgram : public ::testing::Test {
protected:
    // Looks a control up by its dialog id. The check is an EXPECT because the ASSERT macros can't
    // stand in a function that returns a value; the id is printed with the failure.
    template <class T> static T* control(QWidget* dialog, int id)
    {
        T* found = DialogScript::findById<T>(dialog, id);
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    // Clicks "EditContent" only if the Bates button is missing or not visible, so a call with the
    // row already showing changes nothing.
    void showEditRow()
    {
        CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
        CPE_ToolBtn* b = pane ? pane->FindButton("Bates Number") : nullptr;
        if (b && b->visible)
            return;
        qx::test::clickToolPaneButton(program, "EditContent");
    }
    // mkpath also succeeds for a folder that is already there, so the path comes back usable
    // either way.
    QString folder(const QString& name) const
    {
        const QString path = program.Folder() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    ProgramFixture program;
};

TEST_F(BatesProgram, BatesNumberButtonNumbersThreeFilesIntoTheTargetFolderWithALog)
{
    // This document is open while the batch runs but is not added to it, so the summary counts 3
    // files and not 4.
    ASSERT_TRUE(program.OpenPdf(1));
    showEditRow();
    const QString in = folder(QStringLiteral("in"));
    const QString out = folder(QStringLiteral("out"));
    const QString logs = folder(QStringLiteral("logs"));
    QStringList paths;
    // With 3, 2 and 4 pages the ranges are 1-3, 4-5 and 6-9. A changed file order or a counter
    // that starts again would show in the result names.
    int pages[] = {3, 2, 4};
    for (int i = 0; i < 3; ++i) {
        paths << in + QStringLiteral("/file%1.pdf").arg(i + 1);
        qx::pdfcore::saveToFile(makePdf(pages[i]), paths.last());
    }
    DialogScript script;
    QString title;
    // The steps are queued before the click on the Bates button, since the dialogs run during that
    // click. They are used in the order in which the dialogs appear.
    script.steps.push_back([&](QDialog* files) {
        title = files->windowTitle();
        // The answer has to be waiting before the menu command runs, because the command asks for
        // the files at once.
        program.Prompter().answerOpenFile(paths);
        QPushButton* add = control<QPushButton>(files, 2456);
        const QStringList menu = program.CaptureMenu(
            [&] { QTest::mouseClick(add, Qt::LeftButton); }, QStringLiteral("Add Files..."));
        EXPECT_EQ(menu,
            QStringList({QStringLiteral("Add Files..."), QStringLiteral("Add Folder..."),
                QStringLiteral("Add Open Files...")}));
        control<QPushButton>(files, 2459)->click();
        control<QPushButton>(files, 1)->click();
    });
    script.steps.push_back([&](QDialog* output) {
        // 2471 chooses a folder on the computer and 2472 browses for it; 2483 names the results
        // from their numbers; 2486 turns the log on and 2487 browses for its folder. Each folder
        // answer is queued just before the click that asks for it.
        control<QRadioButton>(output, 2471)->click();
        program.Prompter().answerFolder(out);
        control<QPushButton>(output, 2472)->click();
        control<QRadioButton>(output, 2483)->click();
        control<QCheckBox>(output, 2486)->click();
        program.Prompter().answerFolder(logs);
        control<QPushButton>(output, 2487)->click();
        control<QPushButton>(output, 1)->click();
    });
    // The header/footer settings in batch mode: Bates numbers of 6 digits from 1 in the right
    // footer.
    script.steps.push_back([&](QDialog* settings) {
        QWidget* rightFooter = control<QWidget>(settings, 2649);
        settings->activateWindow();
        // The right footer box is clicked before the insert button so that the number goes into
        // that box. The window is activated first, as a widget has keyboard focus only while its
        // window is active.
        QTest::mouseClick(rightFooter, Qt::LeftButton);
        QPushButton* insert = control<QPushButton>(settings, 2652);
        EXPECT_TRUE(insert->isVisible());
        insert->click();
        control<QPushButton>(settings, 1)->click();
    });
    script.steps.push_back([&](QDialog* options) {
        EXPECT_EQ(options->windowTitle(), QStringLiteral("Bates Numbering Options"));
        // The options are accepted unchanged, so the names checked below also check the defaults:
        // six digits, starting at 1.
        control<QPushButton>(options, 1)->click();
    });
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    CPE_ToolBtn* bates = pane->FindButton("Bates Number");
    ASSERT_NE(bates, nullptr);
    ASSERT_TRUE(bates->QueryEnabled());
    program.CaptureMenu(
        [&] { QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, bates->rect.center()); },
        QStringLiteral("&Add..."));

    EXPECT_EQ(title, QStringLiteral("Add Bates Numbering"));
    // Comparing the whole list checks the order too, and an extra or repeated dialog fails the
    // test.
    EXPECT_EQ(script.shown,
        QList<QByteArray>({"CPDE_AddFilesDlg", "CPDE_PDOutputDlg", "CPDE_PDHeaderFooterSettingsDlg",
            "CPDE_PDBatesNumberingOptDlg"}));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Bates Number has been successfully applied to 3 of 3 PDF file."));
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
        QStringList({QStringLiteral("000001-000003.pdf"), QStringLiteral("000004-000005.pdf"),
            QStringLiteral("000006-000009.pdf")}));
    QFile log(logs + QStringLiteral("/Bates.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // FF FE is the byte-order mark of UTF-16, little endian.
    EXPECT_TRUE(log.readAll().startsWith(QByteArray("\xFF\xFE", 2)));
    // qpdf --check returns 0 for a file without errors or warnings. QProcess::execute gives a
    // negative value if qpdf can't be started, so a missing tool fails as well.
    for (const QString& name : QDir(out).entryList(QDir::Files))
        EXPECT_EQ(QProcess::execute(
                      QStringLiteral("qpdf"), {QStringLiteral("--check"), out + u'/' + name}),
            0);
}

TEST_F(BatesProgram, RemoveWithADocumentOpenWorksOnThatDocumentAlone)
{
    // A file numbered as a batch run does it.
    ASSERT_TRUE(program.Start());
    auto* module =
        dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
    ASSERT_NE(module, nullptr);
    const QString path = program.Folder() + QStringLiteral("/numbered.pdf");
    {
        // The inner scope ends the element and its document before the program opens the saved
        // file.
        const qx::pdfcore::Document made = makePdf(2);
        CPDE_PDBatesNumberingElement element(made, module->GetUIMgr());
        // The token asks for 6 digits from 1, so the two pages get 000001 and 000002.
        element.Settings().footerRight = QStringLiteral("<<Bates Number#6#1>>");
        ASSERT_EQ(element.Apply(true), qx::pagedesign::kResultDone);
        qx::pdfcore::saveToFile(made, path);
    }
    ASSERT_TRUE(program.Open(path));
    showEditRow();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // Without a number on the page beforehand, the zero counts at the end would prove nothing.
    EXPECT_EQ(countForms(*doc->GetPDFDocument(), 0, "BatesN"), 1);

    DialogScript script;  // no dialog is expected: one would be cancelled and recorded
    // Queued ahead of the menu command, which asks for confirmation in a message box rather than
    // in a dialog.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    CPE_ToolBtn* bates = pane->FindButton("Bates Number");
    ASSERT_NE(bates, nullptr);
    program.CaptureMenu(
        [&] { QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, bates->rect.center()); },
        QStringLiteral("&Remove..."));
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_TRUE(script.shown.isEmpty());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(countForms(*doc->GetPDFDocument(), i, "BatesN"), 0) << i;
    // The numbers are gone from the document in memory, which is left for the user to save.
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
