// The watermark dialog in the running program: the rotation radios follow the typed angle, the
// size list switches to absolute scale, limits of the scale edits, fixed print takes the
// location, an empty text asks before anything is done, Update without a watermark asks to add
// one, Enter and Tab, presets, the update preview without the document's watermark, a source
// file that cannot be taken keeps the one before, and Watermark > Add from the tool pane driven
// through the dialog's widgets puts the watermark on every page as one Undo step.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "edit_menu.h"
#include "program_fixture.h"
#include "tool_pane_click.h"

#include "host/app_impl.h"
#include "pagedesign/pd_controls.h"
#include "pagedesign/pd_wm_dialog.h"
#include "pagedesign/pd_wm_element.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "shell/shell_commands.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace qx::pagedesign;
using namespace qx::pagedesign::test;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

using Dlg = CPDE_PDWatermarkSettingsDlg;

// The numbers passed as id throughout these tests are the dialogs' control ids; T must be the
// class of the control behind the id.
template <class T> T* byId(QWidget* dialog, int id)
{
    return DialogScript::findById<T>(dialog, id);
}

// Real key events are sent in place of setText, so the control's own handling of each key runs as
// it does for a user. Ctrl+A and Delete clear the old content first, which works for line edits
// and the multi-line text alike.
void typeInto(QWidget* edit, const QString& text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// The count comes from the page in the PDF document, so it shows what was really stamped and not
// what the dialog believes.
int watermarksOn(IPDE_PEDocument* doc, int page)
{
    return countForms(*doc->GetPDFDocument(), page, "Watermark");
}

// Here the module and the document come from the running program, unlike the fakes of a plain unit
// test. Both are plain pointers that the fixture does not delete, and they are only good while the
// program member lives.
class WatermarkDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.OpenPdf(3));
        module =
            dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
        ASSERT_NE(module, nullptr);
        doc = program.Host()->GetActiveDocument();
    }
    // Mode 0 is Add and mode 1 Update. The dialog is opened with show(), which returns at once, so
    // a test can work its widgets directly and look at the settings between two steps.
    std::unique_ptr<Dlg> shown(int mode = 0)
    {
        auto dialog = std::make_unique<Dlg>(doc, module, mode, program.MainFrame());
        dialog->show();
        ProgramFixture::ProcessEvents();
        return dialog;
    }

    ProgramFixture program;
    CPDE_PageDesignModule* module = nullptr;
    IPDE_PEDocument* doc = nullptr;
};

TEST_F(WatermarkDialog, TheRotationRadioFollowsTheTypedAngle)
{
    std::unique_ptr<Dlg> dialog = shown();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Add Watermark"));
    EXPECT_TRUE(byId<QRadioButton>(dialog.get(), 2587)->isChecked());
    // The ampersand marks the shortcut letter of the radio, and U+00B0 is the degree sign.
    EXPECT_EQ(byId<QRadioButton>(dialog.get(), 2588)->text(), QString::fromUtf8("&45\u00B0"));
    auto* edit = byId<CPDE_PDNumberEdit>(dialog.get(), 2590);
    struct Case {
        const char* typed;
        int radio;
        // Three angles have a radio of their own: -45, 0 and 45. An angle between them, such as
        // 45.5, belongs to the custom radio 2589.
        float rotation;
    } cases[] = {{"45", 2588, 45}, {"45.5", 2589, 45.5f}, {"-45", 2586, -45}, {"0", 2587, 0}};
    for (const Case& c : cases) {
        // Typing goes key by key, so "45.5" passes through 45 on its way; the radio must end at
        // the custom one and not stay at the exact match.
        typeInto(edit, QString::fromLatin1(c.typed));
        EXPECT_TRUE(byId<QRadioButton>(dialog.get(), c.radio)->isChecked()) << c.typed;
        EXPECT_FLOAT_EQ(dialog->Settings().rotation, c.rotation) << c.typed;
    }
    // The other direction: a click on a radio writes its angle into the edit and into the
    // settings.
    byId<QRadioButton>(dialog.get(), 2586)->click();
    EXPECT_FLOAT_EQ(dialog->Settings().rotation, -45);
    EXPECT_EQ(edit->GetDecimalValue(), -45);
}

TEST_F(WatermarkDialog, SizesAndScalesKeepToTheirModesAndLimits)
{
    std::unique_ptr<Dlg> dialog = shown();
    auto* relative = byId<QCheckBox>(dialog.get(), 2596);
    ASSERT_TRUE(relative->isChecked());
    // The sign of the scale carries the mode. A negative value is relative to the page, so -0.5
    // means 50 percent, while a positive value is absolute.
    EXPECT_FLOAT_EQ(dialog->Settings().scale, -0.5f);
    // A relative scale is limited to 1 .. 100 percent.
    auto* relativeEdit = byId<CPDE_PDNumberEdit>(dialog.get(), 2597);
    typeInto(relativeEdit, QStringLiteral("150"));
    // 150 is cut to the upper limit of 100 percent, stored as -1.0.
    EXPECT_FLOAT_EQ(dialog->Settings().scale, -1.0f);
    typeInto(relativeEdit, QStringLiteral("0"));
    // The edit gives up the focus before the check of the lower limit, where 0 has become 1
    // percent, stored as -0.01.
    relativeEdit->clearFocus();
    EXPECT_FLOAT_EQ(dialog->Settings().scale, -0.01f);
    // Choosing 36 from the size list turns to absolute scale: the size alone sizes the text.
    auto* sizes = byId<QComboBox>(dialog.get(), 2572);
    const int at = sizes->findText(QStringLiteral("36"));
    ASSERT_GE(at, 0);
    sizes->setCurrentIndex(at);
    // Qt sends activated only for a choice made by the user, so after setCurrentIndex the test has
    // to send it itself.
    emit sizes->activated(at);
    EXPECT_FALSE(relative->isChecked());
    EXPECT_FLOAT_EQ(dialog->Settings().scale, 1.0f);
    EXPECT_FLOAT_EQ(dialog->Settings().fontSize, 36.0f);
    // With an absolute scale the relative percentage has no effect, so its edit is disabled, but
    // it keeps its value for the way back.
    EXPECT_FALSE(relativeEdit->isEnabled());
    // Typing a size below 1 gives 8.
    sizes->lineEdit()->setFocus();
    QTest::keyClick(sizes->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(sizes->lineEdit(), QStringLiteral("0"));
    EXPECT_EQ(sizes->currentText(), QStringLiteral("8"));
    EXPECT_FLOAT_EQ(dialog->Settings().fontSize, 8.0f);
    // Back to relative: the size list empties and the scale comes from the edit.
    relative->click();
    EXPECT_TRUE(sizes->currentText().isEmpty());
    // The edit still holds the 1 percent from above, so the scale is -0.01 again and not the -0.5
    // of the start.
    EXPECT_FLOAT_EQ(dialog->Settings().scale, -0.01f);
}

TEST_F(WatermarkDialog, FixedPrintTakesTheLocationOnTop)
{
    std::unique_ptr<Dlg> dialog = shown();
    // The location is first set to behind the page, so that the change to on top further down is
    // an effect of fixed print and not the default.
    byId<QRadioButton>(dialog.get(), 2600)->click();
    EXPECT_EQ(dialog->Settings().onTop, 0);
    // The script has to exist before the button is clicked: the options dialog runs inside
    // click(), which returns only when that dialog has closed.
    DialogScript script;
    script.modalOnly = true;
    script.steps.push_back([](QDialog* options) {
        byId<QCheckBox>(options, 2447)->setChecked(true);
        byId<QCheckBox>(options, 2446)->setChecked(false);
        // The options are read back after this button, id 1, has accepted the dialog.
        byId<QPushButton>(options, 1)->click();
    });
    byId<QPushButton>(dialog.get(), 2609)->click();
    EXPECT_EQ(script.shown, QList<QByteArray> {"CPDE_PDWatermarkAppOptDlg"});
    EXPECT_EQ(dialog->Settings().fixedPrint, 1);
    EXPECT_EQ(dialog->Settings().onScreen, 0);
    // Nobody touched the location radios since it was 0; turning on fixed print alone moved it to
    // 1.
    EXPECT_EQ(dialog->Settings().onTop, 1);
    // Both radios are disabled, with on top left checked, so the user sees the forced location but
    // cannot change it.
    EXPECT_FALSE(byId<QRadioButton>(dialog.get(), 2600)->isEnabled());
    EXPECT_FALSE(byId<QRadioButton>(dialog.get(), 2601)->isEnabled());
    EXPECT_TRUE(byId<QRadioButton>(dialog.get(), 2601)->isChecked());
}

TEST_F(WatermarkDialog, AnEmptyTextAsksAndUpdateWithoutAWatermarkOffersToAdd)
{
    {
        std::unique_ptr<Dlg> dialog = shown();
        // The answer is queued ahead of the click because the question opens and is answered
        // inside it.
        program.Prompter().answerMessageBox(qx::platform::IDNO);
        byId<QPushButton>(dialog.get(), 1)->click();
        EXPECT_EQ(
            program.Prompter().last().text, QStringLiteral("The watermark content is empty."));
        EXPECT_TRUE(dialog->isVisible());
        program.Prompter().answerMessageBox(qx::platform::IDYES);
        byId<QPushButton>(dialog.get(), 1)->click();
        EXPECT_FALSE(dialog->isVisible());
        // Yes leaves the dialog with the result of Cancel and not of OK, so a caller does not take
        // it for a finished Add.
        EXPECT_EQ(dialog->result(), qx::platform::IDCANCEL);
    }
    EXPECT_EQ(watermarksOn(doc, 0), 0);

    program.Prompter().answerMessageBox(qx::platform::IDNO);
    // This dialog is built in update mode but not shown by the test; RunWatermarkDialog decides
    // whether it opens at all.
    Dlg update(doc, module, 1, program.MainFrame());
    DialogScript script;
    script.modalOnly = true;
    // The No queued above declines the offer, and the run ends with 0.
    EXPECT_EQ(update.RunWatermarkDialog(), 0);
    // The script has no steps and serves only as a witness: its empty list proves that no modal
    // dialog came up after No.
    EXPECT_TRUE(script.shown.isEmpty());
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("There is no watermark in this file. Would you like to add a new one? "));
}

// Keys: Enter in the text starts a new line, Tab from a location radio goes to the vertical
// distance, Enter in the rotation edit runs OK.
TEST_F(WatermarkDialog, EnterAndTabKeys)
{
    std::unique_ptr<Dlg> dialog = shown();
    auto* text = byId<QPlainTextEdit>(dialog.get(), 2568);
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("TOP"));
    // Return would normally press the default button of a dialog; in the text it must stay a
    // character, and the dialog must stay open.
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("SECRET"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Settings().text, QStringLiteral("TOP\nSECRET"));

    auto* onTop = byId<QRadioButton>(dialog.get(), 2601);
    onTop->setFocus();
    QTest::keyClick(onTop, Qt::Key_Tab);
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, byId<QLineEdit>(dialog.get(), 2495));
    // The distance arrives fully selected, so the next key typed replaces it.
    EXPECT_EQ(focused->selectedText(), focused->text());

    auto* rotation = byId<CPDE_PDNumberEdit>(dialog.get(), 2590);
    rotation->setFocus();
    QTest::keyClick(rotation, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), qx::platform::IDOK);
    // OK by itself stamps the document: the dialog was opened with show(), and nothing else in
    // this test applies the watermark.
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(watermarksOn(doc, page), 1) << page;
}

// Presets: saved under a name, "[None specified]" resets, choosing the name brings the values
// back; saving again under that name asks (No keeps the file), Delete asks and removes it.
TEST_F(WatermarkDialog, PresetsSaveLoadReplaceAndDelete)
{
    std::unique_ptr<Dlg> dialog = shown();
    auto* presets = byId<QComboBox>(dialog.get(), 2611);
    auto* remove = byId<QPushButton>(dialog.get(), 2612);
    EXPECT_EQ(presets->itemText(0), QStringLiteral("[None specified]"));
    EXPECT_FALSE(remove->isEnabled());
    // Text, angle, opacity and location all get values other than the defaults; otherwise neither
    // the reset nor the loading of the preset could be told from doing nothing.
    typeInto(byId<QWidget>(dialog.get(), 2568), QStringLiteral("DRAFT"));
    byId<QRadioButton>(dialog.get(), 2586)->click();
    typeInto(byId<CPDE_PDNumberEdit>(dialog.get(), 2594), QStringLiteral("20"));
    byId<QRadioButton>(dialog.get(), 2600)->click();
    // Each call makes its own script for the name dialog. It lives until the save button's click
    // returns and is gone before the next dialog is scripted.
    auto saveAs = [&](const QString& name) {
        DialogScript script;
        script.modalOnly = true;
        script.steps.push_back([name](QDialog* d) {
            typeInto(byId<QLineEdit>(d, 2724), name);
            byId<QPushButton>(d, 1)->click();
        });
        byId<QPushButton>(dialog.get(), 2613)->click();
    };
    saveAs(QStringLiteral("Draft marks"));
    ASSERT_EQ(presets->count(), 2);
    EXPECT_EQ(presets->currentText(), QStringLiteral("Draft marks"));
    EXPECT_TRUE(remove->isEnabled());
    // The combo entry carries the path of its preset file as item data, which lets the test look
    // at the file directly.
    const QString file = presets->itemData(1).toString();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The bytes are kept as the reference for the attempt to overwrite further down.
    const QByteArray bytes = saved.readAll();
    saved.close();
    EXPECT_TRUE(bytes.startsWith("<WaterMark ")) << bytes.constData();

    auto choose = [&](int index) {
        presets->setCurrentIndex(index);
        // As with the size list, the signal of a user's choice has to be sent by hand after the
        // index is set.
        emit presets->activated(index);
        ProgramFixture::ProcessEvents();
    };
    choose(0);
    EXPECT_TRUE(dialog->Settings().text.isEmpty());
    EXPECT_FLOAT_EQ(dialog->Settings().rotation, 0);
    // These are the defaults again: no text, no rotation, half opacity, on top.
    EXPECT_FLOAT_EQ(dialog->Settings().opacity, 0.5f);
    EXPECT_EQ(dialog->Settings().onTop, 1);
    // "[None specified]" has no file behind it, so there is nothing to delete.
    EXPECT_FALSE(remove->isEnabled());
    choose(1);
    EXPECT_EQ(dialog->Settings().text, QStringLiteral("DRAFT"));
    EXPECT_EQ(byId<QPlainTextEdit>(dialog.get(), 2568)->toPlainText(), QStringLiteral("DRAFT"));
    EXPECT_FLOAT_EQ(dialog->Settings().rotation, -45);
    EXPECT_TRUE(byId<QRadioButton>(dialog.get(), 2586)->isChecked());
    // The 20 typed as a percentage is 0.2 in the settings; the small tolerance allows for rounding
    // on the way through the file.
    EXPECT_NEAR(dialog->Settings().opacity, 0.2f, 0.0001f);
    EXPECT_EQ(dialog->Settings().onTop, 0);
    EXPECT_FLOAT_EQ(dialog->Settings().scale, -0.5f);

    // The same name again: No leaves the file as it was.
    typeInto(byId<QWidget>(dialog.get(), 2568), QStringLiteral("OTHER"));
    // This answer is for the replace question that comes up during the second save, so it is
    // queued before saveAs runs.
    program.Prompter().answerMessageBox(qx::platform::IDNO);
    saveAs(QStringLiteral("Draft marks"));
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("This settings name already exists. Do you want to replace the exist "
                       "setting?"));
    EXPECT_EQ(presets->count(), 2);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The text in the dialog is OTHER by now, so equal bytes show that the refused save wrote
    // nothing.
    EXPECT_EQ(saved.readAll(), bytes);
    saved.close();

    program.Prompter().answerMessageBox(qx::platform::IDYES);
    remove->click();
    EXPECT_EQ(program.Prompter().last().text,
        QStringLiteral("Are you sure you want to delete the setting Draft marks?"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(presets->count(), 1);
    EXPECT_EQ(presets->currentIndex(), 0);
    EXPECT_FALSE(remove->isEnabled());
    // Deleting moves the list to its first entry but does not reset the settings, unlike choosing
    // that entry: the text typed last is still there.
    EXPECT_EQ(dialog->Settings().text, QStringLiteral("OTHER"));
}

// The preview of an update leaves out the document's watermarks of both kinds; that of an Add
// shows them.
TEST_F(WatermarkDialog, TheUpdatePreviewLeavesOutTheWatermarksOfTheDocument)
{
    // With fixed print off the watermark becomes a form in the page content, with it on an
    // annotation. Both are applied, so the page carries one of each.
    for (int fixed : {0, 1}) {
        CPDE_PDWatermarkElement element(doc, module->GetUIMgr());
        element.Settings().text = QStringLiteral("SHOWN");
        element.Settings().fixedPrint = fixed;
        ASSERT_EQ(element.Apply(true), kResultDone);
    }
    IPDE_PEPage* page = doc->GetPage(0);
    // Only the fixed-print pass makes an annotation, so exactly one is expected.
    ASSERT_EQ(page->CountAnnots(), 1);
    CPE_CoreAnnot* annot = page->GetAnnot(0)->GetPDFAnnot();
    ASSERT_NE(annot, nullptr);
    const qx::pdfcore::PageObjectList list =
        qx::pdfcore::readPageObjects(*doc->GetPDFDocument(), 0);
    const qx::pdfcore::PageObject* form = nullptr;
    const qx::pdfcore::PageObject* text = nullptr;
    // The conditional picks which pointer is assigned: a watermark form goes to form, any other
    // object to text. Where several objects match, the last one stays.
    for (const auto& o : list.objects())
        (CPDE_PDArtElement::IsElementFormObject(o.get(), "Watermark") ? form : text) = o.get();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(text, nullptr);
    for (int mode : {0, 1}) {
        std::unique_ptr<Dlg> dialog = shown(mode);
        // Mode 0 must show the annotation and mode 1 hide it; the same comparison serves the page
        // form below.
        EXPECT_EQ(dialog->ShowAnnot(annot), mode == 0) << mode;
        EXPECT_EQ(dialog->ShowPageObject(form), mode == 0) << mode;
        // Ordinary page content is shown in both modes; only the element being updated may be
        // missing from the preview.
        EXPECT_TRUE(dialog->ShowPageObject(text)) << mode;
    }
}

// Browse: a file that cannot load, a portfolio and a large file declined at the question keep
// the source chosen before; a large file answered Yes is taken.
TEST_F(WatermarkDialog, ASourceThatCannotBeTakenKeepsThePreviousOne)
{
    const QString folder = program.Folder() + u'/';
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(QColor(200, 20, 20));
    ASSERT_TRUE(logo.save(folder + QStringLiteral("logo.png")));
    {
        QFile broken(folder + QStringLiteral("broken.png"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // The name promises a PNG but the content is none, so the refusal has to come from trying
        // to load the file.
        broken.write("not an image");
    }
    {
        const Document portfolio = Document::openMemory(ProgramFixture::PdfBytes(2)).document;
        // A Collection entry in the catalog is what makes a PDF a portfolio; an empty dictionary
        // is enough here.
        qx::pdfcore::catalog(portfolio).set("Collection", Object::newDictionary(portfolio));
        QFile out(folder + QStringLiteral("portfolio.pdf"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(qx::pdfcore::saveToMemory(portfolio));
    }
    // Over the 30 MB limit: the image followed by zeros.
    ASSERT_TRUE(
        QFile::copy(folder + QStringLiteral("logo.png"), folder + QStringLiteral("large.png")));
    {
        QFile large(folder + QStringLiteral("large.png"));
        // Growing the file fills it with zeros: 31 * 1048576 is 32505856 bytes against a limit of
        // 31457280. A PNG ends at its own end chunk, so the image still loads and Yes can succeed.
        ASSERT_TRUE(large.resize(31 * 1048576));
    }

    std::unique_ptr<Dlg> dialog = shown();
    byId<QRadioButton>(dialog.get(), 2575)->click();
    EXPECT_EQ(dialog->Settings().sourceType, kWatermarkFile);
    auto browse = [&](const QString& name) {
        // The file dialog is answered from the queue, so the path has to be there before Browse is
        // clicked.
        program.Prompter().answerOpenFile({folder + name});
        byId<QPushButton>(dialog.get(), 2577)->click();
        ProgramFixture::ProcessEvents();
    };
    auto* fileName = byId<QLineEdit>(dialog.get(), 2576);
    // A good source is taken first; without it there would be no previous one for the failing
    // cases to keep.
    browse(QStringLiteral("logo.png"));
    ASSERT_EQ(dialog->Settings().source.path, folder + QStringLiteral("logo.png"));
    EXPECT_EQ(fileName->text(), QStringLiteral("logo.png"));

    const struct {
        const char* file;
        int answer;  // to the question that comes, 0 when none is asked
        const char* asked;
        // The one case that is taken must stay last, because it replaces logo.png, which the
        // others expect to find unchanged.
        bool taken;
    } cases[] = {
        {"broken.png", 0, nullptr, false},
        {"portfolio.pdf", 0, "This file is a Portfolio file, please select a single PDF! ", false},
        {"large.png", qx::platform::IDNO, nullptr, false},
        {"large.png", qx::platform::IDYES, nullptr, true},
    };
    for (const auto& c : cases) {
        const int before = program.Prompter().count(qx::platform::PromptKind::MessageBox);
        // An answer is queued only where a question is expected; a spare one would be used up by a
        // later prompt and shift the following cases.
        if (c.answer)
            program.Prompter().answerMessageBox(c.answer);
        browse(QString::fromLatin1(c.file));
        const QString kept =
            c.taken ? folder + QString::fromLatin1(c.file) : folder + QStringLiteral("logo.png");
        EXPECT_EQ(dialog->Settings().source.path, kept) << c.file;
        // The edit shows the bare file name while the settings hold the full path, and both must
        // stay together when a file is refused.
        EXPECT_EQ(fileName->text(), QFileInfo(kept).fileName()) << c.file;
        if (c.asked)
            EXPECT_EQ(program.Prompter().last().text, QString::fromLatin1(c.asked)) << c.file;
        if (c.answer) {
            // Exactly one more message box must have come, so the large file asks once and shows
            // no second message after the answer.
            EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), before + 1)
                << c.file;
            // No answer left in the queue means that the question really took it.
            EXPECT_EQ(program.Prompter().pendingAnswers(), 0) << c.file;
        }
    }
    EXPECT_EQ(dialog->Settings().source.kind, 1);
}

TEST_F(WatermarkDialog, AddFromTheToolPaneStampsEveryPageAsOneUndoStep)
{
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    CPE_ToolBtn* button = pane->FindButton("Watermark");
    ASSERT_NE(button, nullptr);
    // The button may be hidden until its group is opened, so EditContent is clicked first in that
    // case.
    if (!button->visible)
        qx::test::clickToolPaneButton(program, "EditContent");
    // The script is held by pointer so that it can be ended before the second script of this test
    // starts; only one should handle the dialogs at a time.
    auto script = std::make_unique<DialogScript>();
    script->modalOnly = true;
    // The dialog exists only while the menu command runs, so the step notes the outcome here and
    // the test checks it afterwards.
    bool filled = false;
    script->steps.push_back([&](QDialog* dialog) {
        typeInto(byId<QWidget>(dialog, 2568), QStringLiteral("CONFIDENTIAL"));
        typeInto(byId<CPDE_PDNumberEdit>(dialog, 2597), QStringLiteral("50"));
        byId<QRadioButton>(dialog, 2588)->click();
        typeInto(byId<CPDE_PDNumberEdit>(dialog, 2594), QStringLiteral("30"));
        auto* wm = dynamic_cast<Dlg*>(dialog);
        // Typed 30 percent must arrive as 0.3 and the radio as 45 degrees. The null check comes
        // first, so a dialog of another class gives false.
        filled = wm && wm->Settings().text == QStringLiteral("CONFIDENTIAL") &&
            std::fabs(wm->Settings().opacity - 0.3f) < 0.001f && wm->Settings().rotation == 45;
        byId<QPushButton>(dialog, 1)->click();
    });
    // The button opens its menu: Add.
    auto chooseAdd = [&] {
        // CaptureMenu runs the click that opens the menu, picks the entry named here and returns
        // the texts of the entries.
        return program.CaptureMenu([&] { qx::test::clickToolPaneButton(program, "Watermark"); },
            QStringLiteral("&Add..."));
    };
    EXPECT_EQ(chooseAdd(),
        (QStringList {QStringLiteral("&Add..."), QStringLiteral("&Update..."),
            QStringLiteral("&Remove...")}));
    EXPECT_TRUE(filled);
    EXPECT_EQ(script->shown, QList<QByteArray> {"CPDE_PDWatermarkSettingsDlg"});
    script.reset();
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(watermarksOn(doc, page), 1) << page;
    EXPECT_EQ(
        qx::test::EditMenuText(program, kCmdEditUndo), QStringLiteral("&Undo Add 'Watermark'"));
    // A single Undo command has to clear all three pages, which proves that the pages were stamped
    // as one step; one Redo brings all three back.
    program.MainFrame()->OnCommand(kCmdEditUndo);
    // Undo starts rendering again, so the test waits for that to end before it reads the pages.
    ASSERT_TRUE(program.WaitForRendering());
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(watermarksOn(doc, page), 0) << page;
    program.MainFrame()->OnCommand(kCmdEditRedo);
    ASSERT_TRUE(program.WaitForRendering());
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(watermarksOn(doc, page), 1) << page;

    // Add again on a document that has one: the existing-element question, "Update Existing",
    // then the dialog in update mode with the found settings.
    DialogScript again;
    again.modalOnly = true;
    QString title;
    QString shownText;
    again.steps.push_back([](QDialog* exist) { byId<QPushButton>(exist, 1)->click(); });
    again.steps.push_back([&](QDialog* dialog) {
        title = dialog->windowTitle();
        // Title and text are copied out while the dialog is open, since it is gone by the time of
        // the checks.
        if (auto* edit = byId<QPlainTextEdit>(dialog, 2568))
            shownText = edit->toPlainText();
        // Rejecting ends the update without applying it; this part is only about what the dialog
        // shows.
        dialog->reject();
    });
    chooseAdd();
    // The order of the list matters: the question about the existing element first, then the
    // settings dialog.
    EXPECT_EQ(
        again.shown, (QList<QByteArray> {"CPDE_PDExistElementDlg", "CPDE_PDWatermarkSettingsDlg"}));
    EXPECT_EQ(title, QStringLiteral("Update Watermark"));
    // The text of the first Add has to come back from the document, as this is a new dialog that
    // was given nothing by the test.
    EXPECT_EQ(shownText, QStringLiteral("CONFIDENTIAL"));
}

}  // namespace
