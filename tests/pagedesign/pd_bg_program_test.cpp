// Backgrounds in the running program: Background > Add on the open document through the dialog,
// one step of Edit > Undo, a background not shown in print, Update finding it again, Remove.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "edit_menu.h"
#include "program_fixture.h"
#include "saved_file_check.h"
#include "tool_pane_click.h"

#include "host/app_impl.h"
#include "pagedesign/pd_bg_dialog.h"
#include "pagedesign/pd_controls.h"
#include "pdfcore/render.h"
#include "pdfcore/render_usage.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "shell/shell_commands.h"
#include "ui/tool_pane.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace {

using qx::test::DialogScript;
using qx::test::ProgramFixture;
using namespace qx::pagedesign::test;

// Fixture for tests that drive the whole program through its tool pane. A test queues steps in
// `script` before it calls choose(), and each step then works the dialog that the command opens.
class BackgroundProgram : public ::testing::Test {
protected:
    // The click is made only when the Background button is absent or hidden, so a call with the
    // row already showing changes nothing.
    void showEditRow()
    {
        CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
        CPE_ToolBtn* b = pane ? pane->FindButton("Background") : nullptr;
        if (b && b->visible)
            return;
        qx::test::clickToolPaneButton(program, "EditContent");
    }
    // `entry` is the menu text as the program spells it, mnemonic ampersand and dots included. The
    // dialog is modal and runs inside this call, so its step must be queued beforehand.
    void choose(const QString& entry)
    {
        program.CaptureMenu([&] { qx::test::clickToolPaneButton(program, "Background"); }, entry);
        ProgramFixture::ProcessEvents();
    }
    // Gives null for a dialog of another class, which the steps check before they touch the
    // settings.
    static CPDE_PDBackgroundSettingsDlg* dialogOf(QDialog* d)
    {
        return dynamic_cast<CPDE_PDBackgroundSettingsDlg*>(d);
    }
    // Counts the forms marked "Background" on one page; `page` counts from 0.
    int backgroundsOn(IPDE_PEDocument* doc, int page)
    {
        return countForms(*doc->GetPDFDocument(), page, "Background");
    }

    ProgramFixture program;
    DialogScript script;
};

TEST_F(BackgroundProgram, AddThroughTheDialogIsOneUndoStepAndUpdateFindsIt)
{
    ASSERT_TRUE(program.OpenPdf(3));
    showEditRow();
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);

    // Add: a red colour, half opaque, not printed.
    script.steps.push_back([&](QDialog* d) {
        CPDE_PDBackgroundSettingsDlg* dialog = dialogOf(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Add Background"));
        // The setting keeps red in its low byte, while the rendered pixels further down carry red
        // in bits 16 to 23.
        dialog->Settings().color = 0x0000FF;
        auto* opacity = DialogScript::findById<CPDE_PDNumberEdit>(d, 2540);
        ASSERT_NE(opacity, nullptr);
        opacity->setFocus();
        // With the old text selected, the typed digits replace it instead of being added to it.
        opacity->selectAll();
        QTest::keyClicks(opacity, QStringLiteral("50"));
        // The field shows percent and the setting is a fraction: 50 becomes 0.5. It is checked
        // before the field loses focus, so typing alone must update the setting.
        EXPECT_FLOAT_EQ(dialog->Settings().opacity, 0.5f);
        // The options dialog opens while this step is still running, so its own step goes to the
        // front of the queue before the click on 2551.
        script.steps.push_front([](QDialog* options) {
            DialogScript::findById<QCheckBox>(options, 2511)->setChecked(false);
            DialogScript::findById<QPushButton>(options, 1)->click();
        });
        DialogScript::findById<QPushButton>(d, 2551)->click();
        // The click above returns once the options dialog has closed, so its choice must have
        // reached the settings by now.
        EXPECT_EQ(dialog->Settings().onPrint, 0);
        DialogScript::findById<QPushButton>(d, 1)->click();
    });
    choose(QStringLiteral("&Add..."));
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(backgroundsOn(doc, i), 1) << i;
    EXPECT_EQ(
        qx::test::EditMenuText(program, kCmdEditUndo), QStringLiteral("&Undo Add 'Background'"));

    // Shown on screen, not in print.
    const qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
    qx::pdfcore::RenderOptions options;
    options.matrix = qx::pdfcore::pageToDevice(pdf, 0, 1);
    // A corner of 20 by 20 pixels is enough, as the checks read just the pixel at (5, 5).
    options.clip = qx::pdfcore::IntRect {0, 0, 20, 20};
    const qx::pdfcore::Bitmap view = qx::pdfcore::renderPageWithUsage(pdf, 0, options, "View");
    const qx::pdfcore::Bitmap print = qx::pdfcore::renderPageWithUsage(pdf, 0, options, "Print");
    ASSERT_FALSE(view.isNull());
    // Half opaque red over white gives about 255 red and 128 green. The bounds of 200 and 160
    // leave room for rounding, while plain white fails the green one.
    EXPECT_GT(int((view.pixel(5, 5) >> 16) & 0xff), 200);
    EXPECT_LT(int((view.pixel(5, 5) >> 8) & 0xff), 160);
    ASSERT_FALSE(print.isNull());
    const std::uint32_t printed = print.pixel(5, 5);
    // Equal red and green mean grey or white; a trace of the red background would set them apart.
    EXPECT_EQ((printed >> 16) & 0xff, (printed >> 8) & 0xff) << "no red in print";

    // One undo has to clear all three pages, which shows that the dialog's OK was recorded as a
    // single step.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(backgroundsOn(doc, i), 0) << i;
    // The background must be back before saving, because the second half of the test looks for it
    // in the saved file.
    program.MainFrame()->OnCommand(kCmdEditRedo);
    ASSERT_TRUE(program.WaitForRendering());
    EXPECT_EQ(backgroundsOn(doc, 0), 1);
    const QString saved = qx::test::SaveChecked(program, doc, QStringLiteral("background.pdf"));

    // Update on the reopened file: the dialog shows the background's settings.
    ASSERT_TRUE(program.Open(saved));
    IPDE_PEDocument* reopened = program.Host()->GetActiveDocument();
    ASSERT_NE(reopened, doc);
    showEditRow();
    script.steps.push_back([&](QDialog* d) {
        CPDE_PDBackgroundSettingsDlg* dialog = dialogOf(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Update Background"));
        // These values can come only from the file, since the document was opened anew: colour,
        // print flag and the opacity of 0.5 shown as 50.
        EXPECT_EQ(dialog->Settings().color, 0x0000FFu);
        EXPECT_EQ(dialog->Settings().onPrint, 0);
        EXPECT_EQ(DialogScript::findById<CPDE_PDNumberEdit>(d, 2540)->GetDecimalValue(), 50);
        dialog->Settings().opacity = 1;
        DialogScript::findById<QPushButton>(d, 1)->click();
    });
    choose(QStringLiteral("&Update..."));
    ASSERT_TRUE(program.WaitForRendering());
    // Still one: Update replaces the background and does not lay a second one over it.
    EXPECT_EQ(backgroundsOn(reopened, 0), 1);

    // Remove asks and takes it from every page.
    program.Prompter().answerMessageBox(qx::platform::IDYES);
    choose(QStringLiteral("&Remove..."));
    ASSERT_TRUE(program.WaitForRendering());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(backgroundsOn(reopened, i), 0) << i;
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Do you want to permanently remove the background from this file?"));
    // Again on the document without one: told, nothing changes.
    choose(QStringLiteral("&Remove..."));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("QuorixPDF can't find any backgrounds in this file."));
    EXPECT_EQ(
        qx::test::EditMenuText(program, kCmdEditUndo), QStringLiteral("&Undo Remove 'Background'"));
}

}  // namespace

// A file over the size limits asks first: No keeps the source chosen before, Yes takes it.
TEST_F(BackgroundProgram, ALargeFileIsTakenOnlyWhenTheQuestionIsAnsweredYes)
{
    ASSERT_TRUE(program.OpenPdf(1));
    showEditRow();
    const QString folder = program.Folder() + u'/';
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(QColor(20, 20, 200));
    ASSERT_TRUE(logo.save(folder + QStringLiteral("logo.png")));
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("logo.png"), folder + QStringLiteral("large.png")));
    {
        QFile large(folder + QStringLiteral("large.png"));
        // The copy keeps its PNG data at the start and grows to 31 * 1048576 = 32505856 bytes,
        // enough to bring up the question.
        ASSERT_TRUE(large.resize(31 * 1048576));
    }
    bool ran = false;
    script.steps.push_back([&](QDialog* d) {
        CPDE_PDBackgroundSettingsDlg* dialog = dialogOf(d);
        ASSERT_NE(dialog, nullptr);
        ran = true;
        dialog->OnSourceFile();
        dialog->ChooseFile(folder + QStringLiteral("logo.png"));
        // The order matters. No comes first, while logo.png is the source to be kept; after Yes
        // the source is large.png, and a No would keep that one.
        const struct {
            int answer;
            const char* kept;
        } cases[] = {{qx::platform::IDNO, "logo.png"}, {qx::platform::IDYES, "large.png"}};
        for (const auto& c : cases) {
            const int before = program.Prompter().count(qx::platform::PromptKind::MessageBox);
            program.Prompter().answerMessageBox(c.answer);
            dialog->ChooseFile(folder + QStringLiteral("large.png"));
            // Exactly one question for each attempt, so the earlier No is not remembered for the
            // same file.
            EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), before + 1);
            EXPECT_EQ(dialog->Settings().source.path, folder + QString::fromLatin1(c.kept))
                << c.answer;
        }
        // Ends the modal dialog so that choose() can return.
        d->reject();
    });
    choose(QStringLiteral("&Add..."));
    // Without this a dialog that did not open would pass unnoticed, as the other checks are inside
    // the step.
    EXPECT_TRUE(ran);
}
