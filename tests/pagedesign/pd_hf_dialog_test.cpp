// The header/footer settings dialog and its format dialog on a document of the running program:
// margins shown in the user's unit and stepped by 0.1, typed margins and sizes corrected, the
// insert buttons, the collapsing preview, presets saved and loaded (the preset's own underline
// kept, broken or missing presets refused), and the page-number and date format dialog.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "program_fixture.h"

#include "editing/dialog_controls.h"
#include "host/app_impl.h"
#include "host/preferences.h"
#include "pagedesign/pd_bates_dialog.h"
#include "pagedesign/pd_controls.h"
#include "pagedesign/pd_dialogs.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_hf_dialog.h"
#include "pagedesign/pd_hf_element.h"
#include "pagedesign/pd_hf_settings.h"
#include "pagedesign/pd_hf_view.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

using qx::test::DialogScript;
using qx::test::ProgramFixture;
using namespace qx::pagedesign::test;
using Dlg = CPDE_PDHeaderFooterSettingsDlg;

// The dialogs are modal, so a test queues a step in script, and the step runs while the dialog is
// shown. Most expectations therefore sit in lambdas that are executed inside the Run call, on a
// three-page document with a preset folder that starts empty.
class HeaderFooterDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the first assertion. GoogleTest runs TearDown even after a fatal failure in
        // SetUp, and TearDown writes this value back into the preferences.
        m_unit = thePreferences().unitType;
        ASSERT_TRUE(program.OpenPdf(3));
        module =
            dynamic_cast<CPDE_PageDesignModule*>(program.Host()->GetModuleByName("PageDesign"));
        ASSERT_NE(module, nullptr);
        doc = program.Host()->GetActiveDocument();
        ASSERT_NE(doc, nullptr);
        // Presets left by an earlier run would change the entry counts and names that the tests
        // look up. The folder is made again at once because opening a QFile for writing does not
        // create folders.
        presets = qx::pagedesign::PresetFolder(QStringLiteral("HeaderFooter"));
        QDir(presets).removeRecursively();
        QDir().mkpath(presets);
    }
    void TearDown() override
    {
        thePreferences().unitType = m_unit;
        QDir(presets).removeRecursively();
    }
    // Runs the Add dialog with `step` inside it (it is cancelled afterwards unless the step
    // closed it); the dialog's answer.
    int runAdd(const std::function<void(Dlg*)>& step)
    {
        Dlg dialog(doc, module->GetUIMgr(), 0, nullptr);
        script.steps.push_back([&](QDialog* shown) {
            auto* d = dynamic_cast<Dlg*>(shown);
            ASSERT_NE(d, nullptr);
            // Qt gives keyboard focus only within the active window. Without the activation and
            // the processed events, setFocus in a step might not reach the edit that it names.
            QApplication::setActiveWindow(d);
            ProgramFixture::ProcessEvents();
            step(d);
            // A step that clicked OK has already hidden the dialog. Rejecting it then would
            // replace the accepted answer with a cancelled one.
            if (d->isVisible())
                d->reject();
        });
        return dialog.RunHeaderFooterDialog(0);
    }
    // The keys arrive one by one, so a correction that runs on text changes sees the unfinished
    // text too. In a line edit the old text is selected first and the first key replaces it; other
    // widgets keep what they hold.
    static void type(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        if (auto* line = qobject_cast<QLineEdit*>(edit))
            line->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The name without its extension is what the tests later look up in the preset list. The file
    // closes when f goes out of scope, so its content is complete before a dialog reads it.
    void writePreset(const QString& name, const QByteArray& xml)
    {
        QFile f(presets + u'/' + name + QStringLiteral(".xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    // The four margins are all different (10, 20, 30, 40), so values loaded into the wrong side
    // would show. Text in extra lands inside the element's tag and must bring its own leading
    // space.
    static QByteArray presetXml(int underline, const QByteArray& extra = {})
    {
        return "<headerFooter FontName=\"Courier\" FontSize=\"14\" UnderLine=\"" +
            QByteArray::number(underline) +
            "\" Embed=\"0\" Color=\"255\" Left=\"10\" Top=\"20\" Right=\"30\" Bottom=\"40\" "
            "HeaderLeft=\"Draft\" HeaderCenter=\"\" HeaderRight=\"\" FooterLeft=\"\" "
            "FooterCenter=\"&lt;&lt;1&gt;&gt;\" FooterRight=\"\" DateFormat=\"3\" PageNumFmt=\"1\" "
            "offset=\"2\" shrink=\"0\" fixedprint=\"1\" AllPages=\"1\" OddEven=\"Odd pages only\"" +
            extra + "/>";
    }

    ProgramFixture program;
    DialogScript script;
    // Both pointers are borrowed from the running program, and the fixture does not delete them.
    CPDE_PageDesignModule* module = nullptr;
    IPDE_PEDocument* doc = nullptr;
    QString presets;
    int m_unit = 0;
};

TEST_F(HeaderFooterDialog, MarginsShowInTheUsersUnitAndStepByATenth)
{
    // The step is a tenth of the shown unit, not of a point. From 36 points, one step gives 36.1
    // points, 0.6 inch = 43.2 points, or 1.37 cm = about 38.83 points.
    struct Case {
        int unit;
        const char* shown;
        const char* afterUp;
        float points;
    } cases[] = {
        {0, "36", "36.1", 36.1f},
        {1, "0.5", "0.6", 43.2f},
        {2, "1.27", "1.37", 36 + 0.1f * 72 / 2.54f},
    };
    for (const Case& c : cases) {
        // Set before runAdd builds the dialog, so that the first text it shows is already in this
        // unit.
        thePreferences().unitType = c.unit;
        runAdd([&](Dlg* d) {
            EXPECT_EQ(d->MarginEdit(0)->text(), QString::fromLatin1(c.shown)) << c.unit;
            // The signal is emitted directly, without a mouse: 1 raises the value by one step and
            // -1 lowers it.
            emit d->MarginSpin(0)->stepped(1);
            EXPECT_EQ(d->MarginEdit(0)->text(), QString::fromLatin1(c.afterUp)) << c.unit;
            EXPECT_NEAR(d->GetSettings().topMargin, c.points, 0.01f) << c.unit;
            // Down twice goes below the start again; never below 0.
            for (int i = 0; i < 2000; ++i)
                emit d->MarginSpin(0)->stepped(-1);
            // The longest way down is from 36.1, which takes 361 steps. The remaining steps of the
            // 2000 all have to be held at 0.
            EXPECT_EQ(d->MarginEdit(0)->text(), QStringLiteral("0")) << c.unit;
        });
    }
}

TEST_F(HeaderFooterDialog, TypedMarginsAndSizesAreCorrected)
{
    thePreferences().unitType = 1;
    runAdd([&](Dlg* d) {
        // The page is 400 points (5.56 inches) high, the bottom margin 0.5 inch: 5.1 at most.
        type(d->MarginEdit(0), QStringLiteral("9"));
        EXPECT_EQ(d->MarginEdit(0)->text(), QStringLiteral("5.1"));
        // The limit is rounded to one decimal: 400 / 72 - 0.5 = 5.06 becomes 5.1. The setting
        // follows the rounded text, so it is 5.1 * 72 = 367.2 points.
        EXPECT_NEAR(d->GetSettings().topMargin, 5.1f * 72, 0.01f);
        type(d->MarginEdit(0), QStringLiteral("1"));
        EXPECT_NEAR(d->GetSettings().topMargin, 72, 0.01f);
        // Neither a size of zero nor a lone minus sign is a usable font size. Both are replaced by
        // 8 as soon as the key arrives, in the box and in the settings alike.
        for (const char* typed : {"0", "-"}) {
            d->SizeList()->lineEdit()->setFocus();
            d->SizeList()->lineEdit()->selectAll();
            QTest::keyClicks(d->SizeList()->lineEdit(), QString::fromLatin1(typed));
            EXPECT_EQ(d->SizeList()->currentText(), QStringLiteral("8")) << typed;
            EXPECT_EQ(d->GetSettings().fontSize, 8.0f) << typed;
        }
        // The size arrives as 1 and then 2. The intermediate 1 has to be left alone, because a
        // correction to 8 at that moment would keep 12 from coming out.
        type(d->SizeList()->lineEdit(), QStringLiteral("12"));
        EXPECT_EQ(d->GetSettings().fontSize, 12.0f);
    });
}

TEST_F(HeaderFooterDialog, DateReplacesTheSelectionAndBatesKeepsItAfterTheToken)
{
    runAdd([&](Dlg* d) {
        // Boxes 0 to 2 are the left, centre and right header, and 3 to 5 the same places in the
        // footer, so box 1 is headerCenter in the settings.
        CPDE_PDBoxTextEdit* box = d->BoxEdit(1);
        auto selectPage = [box] {
            box->setPlainText(QStringLiteral("Page "));
            box->setFocus();
            box->selectAll();
        };
        selectPage();
        // The date token takes the place of the selected text and is followed by one space, and
        // the settings are updated together with the box.
        d->OnInsertDate();
        EXPECT_EQ(box->toPlainText(), QStringLiteral("<<m/d>> "));
        EXPECT_EQ(d->GetSettings().headerCenter, QStringLiteral("<<m/d>> "));

        selectPage();
        // OnInsertBates opens its own modal dialog and returns only after that has closed. The
        // step that answers it must be queued before the call, and at the front so that it comes
        // next.
        script.steps.push_front([](QDialog* bates) {
            ASSERT_NE(dynamic_cast<CPDE_PDBatesNumberingOptDlg*>(bates), nullptr);
            DialogScript::findById<QPushButton>(bates, 1)->click();
        });
        d->OnInsertBates();
        const QString token = QStringLiteral("<<Bates Number#6#1>>");
        EXPECT_EQ(box->toPlainText(), token + QStringLiteral("Page "));
        // The token has 20 characters and the kept text 5, so the cursor stands at 25, behind
        // both.
        EXPECT_EQ(box->textCursor().position(), int(token.size() + 5));

        // The page-number button into the last box that had the focus.
        d->BoxEdit(4)->setFocus();
        // The focus-in event is sent by hand so that the box is told of it whatever the window
        // system did with setFocus.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(d->BoxEdit(4), &in);
        // The focus moves away from the boxes first. The page number can then reach box 4 only if
        // the dialog remembers which box had the focus last.
        d->OkButton()->setFocus();
        d->OnInsertPageNumber();
        EXPECT_EQ(d->GetSettings().footerCenter, QStringLiteral("<<1>> "));
    });
}

TEST_F(HeaderFooterDialog, CollapsingThePreviewMovesTheButtonsAndIsRemembered)
{
    EXPECT_EQ(Dlg::CollapseOffset(144), 510);
    // The offset grows with the resolution: 340 pixels at 96 dpi become 340 * 144 / 96 = 510 at
    // 144 dpi.
    EXPECT_EQ(Dlg::CollapseOffset(96), 340);
    // The flag lives in the module and outlasts a single dialog, so the test begins by setting it
    // to a known state.
    module->SetHeaderFooterPreviewHidden(false);
    runAdd([&](Dlg* d) {
        // Forces the layout to finish now. Positions measured before that could still change and
        // would spoil the comparisons below.
        d->layout()->activate();
        const int okTop = d->OkButton()->y(), height = d->height();
        int offset = Dlg::CollapseOffset(d->logicalDpiY());
        // A dialog that had to be shortened to fit its screen (room for a frame and a panel
        // kept) has a shorter preview, and collapsing it moves the buttons by what is left.
        const int room = d->screen()->availableGeometry().height() - 64;
        auto* check = DialogScript::findById<QCheckBox>(d, 2650);
        ASSERT_NE(check, nullptr);
        // The check box means that the preview is shown, so it is the opposite of the module's
        // hidden flag.
        EXPECT_TRUE(check->isChecked());
        check->click();
        EXPECT_FALSE(d->Preview()->isVisible());
        // On a small screen the distance actually moved replaces the computed offset. The checks
        // below then still prove that both buttons moved up by exactly the height the dialog lost.
        if (height >= room) {
            EXPECT_LE(height, room) << "the shortened dialog fits its screen";
            EXPECT_GT(height - d->height(), 0);
            EXPECT_LE(height - d->height(), offset);
            offset = height - d->height();
        }
        EXPECT_EQ(d->OkButton()->y(), okTop - offset);
        EXPECT_EQ(d->CancelButton()->y(), okTop - offset);
        EXPECT_EQ(d->height(), height - offset);
        // The flag changes with the click itself, before the dialog is closed.
        EXPECT_TRUE(module->GetHeaderFooterPreviewHidden());
        check->click();
        EXPECT_EQ(d->OkButton()->y(), okTop);
        EXPECT_FALSE(module->GetHeaderFooterPreviewHidden());
    });
    // A new dialog has to open collapsed from the flag alone, with no click.
    module->SetHeaderFooterPreviewHidden(true);
    runAdd([&](Dlg* d) { EXPECT_FALSE(d->Preview()->isVisible()); });
    module->SetHeaderFooterPreviewHidden(false);
}

TEST_F(HeaderFooterDialog, PresetsAreSavedAndLoadedWithTheirOwnUnderline)
{
    // A saved preset holds the current values.
    runAdd([&](Dlg* d) {
        // The text contains characters that XML reserves, to show that saving escapes them.
        d->BoxEdit(0)->setPlainText(QStringLiteral("A & <b>"));
        script.steps.push_front([](QDialog* ask) {
            auto* name = ask->findChild<QLineEdit*>();
            ASSERT_NE(name, nullptr);
            QTest::keyClicks(name, QStringLiteral("mine"));
            DialogScript::findById<QPushButton>(ask, 1)->click();
        });
        d->OnSavePreset();
        EXPECT_EQ(d->PresetList()->currentText(), QStringLiteral("mine"));
    });
    QFile saved(presets + QStringLiteral("/mine.xml"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray xml = saved.readAll();
    EXPECT_TRUE(xml.startsWith("<headerFooter FontName=")) << xml.constData();
    // The ampersand and the less-than sign must be escaped in an attribute value. The greater-than
    // sign may stand as it is, and the writer leaves it so.
    EXPECT_TRUE(xml.contains("HeaderLeft=\"A &amp; &lt;b>\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("Top=\"36\" ")) << xml.constData();
    EXPECT_TRUE(xml.contains("AllPages=\"1\"")) << xml.constData();

    // These files are written after the first dialog has closed, so the second dialog finds them
    // when it fills its list. The last one is well-formed and differs from the first only by 70000
    // bytes of padding, which leaves its size as the only ground for refusal.
    writePreset(QStringLiteral("plain"), presetXml(0));
    writePreset(QStringLiteral("lined"), presetXml(1));
    writePreset(QStringLiteral("broken"), "<headerFooter FontName=\"x\"");
    writePreset(QStringLiteral("big"), presetXml(0, " Pad=\"" + QByteArray(70000, 'x') + "\""));
    runAdd([&](Dlg* d) {
        QComboBox* list = d->PresetList();
        EXPECT_EQ(list->itemText(0), QStringLiteral("[None specified]"));
        // Setting the index from code does not emit the signal that QComboBox sends for a user's
        // choice, so the handler is called explicitly.
        auto pick = [&](const QString& name) {
            const int i = list->findText(name);
            ASSERT_GE(i, 0) << name.toStdString();
            list->setCurrentIndex(i);
            d->OnPresetChosen(i);
        };
        for (int underline : {0, 1}) {
            pick(underline ? QStringLiteral("lined") : QStringLiteral("plain"));
            const _tagPDE_PD_HAFSETTINGS& s = d->GetSettings();
            EXPECT_EQ(s.underline, underline);
            EXPECT_EQ(s.fontName, QStringLiteral("Courier"));
            EXPECT_EQ(s.fontSize, 14.0f);
            EXPECT_EQ(s.topMargin, 20.0f);
            EXPECT_EQ(s.footerCenter, QStringLiteral("<<1>>"));
            EXPECT_EQ(d->BoxEdit(0)->toPlainText(), QStringLiteral("Draft"));
            EXPECT_EQ(s.pageNumberStyle, 1);
            EXPECT_EQ(s.pageOffset, 2);
            EXPECT_EQ(s.fixedPrint, 1);
            // The odd-pages text in the file turns into two flags, even 0 and odd 1.
            EXPECT_EQ(s.even, 0);
            EXPECT_EQ(s.odd, 1);
            EXPECT_EQ(d->FontList()->currentText(), QStringLiteral("Courier"));
        }
        // Unparsable and too large: the defaults again.
        for (const char* bad : {"broken", "big"}) {
            // The lined preset is still loaded when the first bad one is picked. Its text Draft
            // and top margin 20 must give way to an empty box and 36, so a refused preset resets
            // the values and does not keep the previous ones.
            pick(QString::fromLatin1(bad));
            EXPECT_EQ(d->GetSettings().headerLeft, QString()) << bad;
            EXPECT_EQ(d->GetSettings().topMargin, 36.0f) << bad;
            EXPECT_EQ(d->BoxEdit(0)->toPlainText(), QString()) << bad;
        }
        // A preset whose file went is reported and leaves the list.
        QFile::remove(presets + QStringLiteral("/plain.xml"));
        // The prompter counts over the whole test, so only the difference from this number tells
        // whether a message appeared.
        const int messages = program.Prompter().count(qx::platform::PromptKind::MessageBox);
        pick(QStringLiteral("plain"));
        EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), messages + 1);
        EXPECT_LT(list->findText(QStringLiteral("plain")), 0);
        // Delete asks and removes the file.
        pick(QStringLiteral("lined"));
        // The answer is given in advance because the question is asked and answered inside
        // OnDeletePreset.
        program.Prompter().answerMessageBox(qx::platform::IDYES);
        d->OnDeletePreset();
        EXPECT_EQ(program.Prompter().last().text,
            QStringLiteral("Are you sure you want to delete the setting lined?"));
        EXPECT_FALSE(QFile::exists(presets + QStringLiteral("/lined.xml")));
        EXPECT_EQ(list->currentIndex(), 0);
    });
}

TEST_F(HeaderFooterDialog, SavingUnderAnExistingNameAsksAndAPresetWithoutAKeywordIsRefused)
{
    // The file is named with a capital M while the test saves as mine, so the search for an
    // existing name has to ignore case.
    writePreset(QStringLiteral("Mine"), presetXml(0));
    // Drops the keyword "OddEven".
    QByteArray noKeyword = presetXml(0);
    // The leading space goes too, and the rest remains well-formed XML. The refusal can then come
    // only from the absent keyword.
    noKeyword.replace(" OddEven=\"Odd pages only\"", "");
    writePreset(QStringLiteral("short"), noKeyword);
    auto saveAs = [&](Dlg* d, const QString& name) {
        // The name is captured by value, so the queued step does not depend on the caller's
        // string.
        script.steps.push_front([name](QDialog* ask) {
            auto* edit = ask->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            QTest::keyClicks(edit, name);
            DialogScript::findById<QPushButton>(ask, 1)->click();
        });
        d->OnSavePreset();
    };
    runAdd([&](Dlg* d) {
        QComboBox* list = d->PresetList();
        const int entries = list->count();
        d->BoxEdit(2)->setPlainText(QStringLiteral("Copy"));
        // No keeps the file; Yes selects the entry and rewrites it.
        for (int answer : {qx::platform::IDNO, qx::platform::IDYES}) {
            // Back to the first entry before each save, so that the selection checked at the end
            // of the round is the result of this save.
            list->setCurrentIndex(0);
            program.Prompter().answerMessageBox(answer);
            saveAs(d, QStringLiteral("mine"));
            EXPECT_EQ(program.Prompter().last().text,
                QStringLiteral("This settings name already exists. Do you want to replace the "
                               "exist setting?"));
            EXPECT_EQ(list->count(), entries);
            // The file keeps the spelling it already had. No comes first in the loop, so its round
            // still finds the untouched file without the text Copy.
            QFile file(presets + QStringLiteral("/Mine.xml"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray xml = file.readAll();
            EXPECT_EQ(xml.contains("HeaderRight=\"Copy\""), answer == qx::platform::IDYES);
            // The page choice shown is written even when the range was never opened.
            if (answer == qx::platform::IDYES)
                EXPECT_TRUE(xml.endsWith("AllPages=\"1\" OddEven=\"All pages in range\"/>"))
                    << xml.constData();
            EXPECT_EQ(list->currentText(),
                answer == qx::platform::IDYES ? QStringLiteral("Mine") : list->itemText(0));
        }
        // Without one of its keywords a preset gives the defaults.
        const int i = list->findText(QStringLiteral("short"));
        // Entry 0 is the one for no preset, so a file found in the list must have a higher index.
        ASSERT_GT(i, 0);
        list->setCurrentIndex(i);
        d->OnPresetChosen(i);
        EXPECT_EQ(d->GetSettings().fontName, QStringLiteral("Helvetica"));
        EXPECT_EQ(d->GetSettings().headerLeft, QString());
        EXPECT_EQ(d->GetSettings().bottomMargin, 36.0f);
    });
}

TEST_F(HeaderFooterDialog, APageRangeOfNoPageIsRefusedAndTheFormatSwapsTheInsertButtons)
{
    runAdd([&](Dlg* d) {
        d->BoxEdit(0)->setPlainText(QStringLiteral("Draft"));
        // The second page only, odd pages only: no page at all.
        _tagPDE_PD_HAFSETTINGS& s = d->GetSettings();
        s.start = 1;
        s.end = 1;
        s.even = 0;
        s.odd = 1;
        const int messages = program.Prompter().count(qx::platform::PromptKind::MessageBox);
        d->OkButton()->click();
        // A refused OK leaves the dialog open; runAdd then rejects it, and the document must
        // remain unmodified.
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), messages + 1);
        EXPECT_EQ(program.Prompter().last().text,
            QStringLiteral("The page selection is not valid. Please select a valid page range."));
    });
    EXPECT_FALSE(doc->IsModified());

    // In batch mode the Bates button stands in the page-number button's place until a page
    // style is chosen.
    Dlg batch(doc, module->GetUIMgr(), nullptr);
    // The steps for the two dialogs nest: this one handles the settings dialog and queues the
    // format dialog's step just before opening it.
    script.steps.push_back([&](QDialog* shown) {
        auto* d = dynamic_cast<Dlg*>(shown);
        ASSERT_NE(d, nullptr);
        auto* page = DialogScript::findById<QPushButton>(d, 2651);
        auto* bates = DialogScript::findById<QPushButton>(d, 2652);
        ASSERT_TRUE(page && bates);
        EXPECT_EQ(d->GetSettings().pageNumberStyle, qx::pagedesign::kPageStyleBates);
        EXPECT_TRUE(bates->isVisible());
        EXPECT_FALSE(page->isVisible());
        script.steps.push_front([](QDialog* format) {
            auto* f = dynamic_cast<CPDE_HF_PageNumDataFormatDlg*>(format);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->PageList()->count(), 6);
            // Entry 0 is an ordinary page style, and leaving the Bates style is what swaps the two
            // buttons.
            f->PageList()->setCurrentIndex(0);
            DialogScript::findById<QPushButton>(f, 1)->click();
        });
        d->OnPageNumberFormat();
        EXPECT_EQ(d->GetSettings().pageNumberStyle, 0);
        EXPECT_TRUE(page->isVisible());
        EXPECT_FALSE(bates->isVisible());
        d->reject();
    });
    EXPECT_EQ(batch.RunHeaderFooterDialog(1), qx::platform::IDCANCEL);

    // On a file that is not open: its own pages in the preview, its page count for the range.
    const qx::pdfcore::Document closed =
        qx::pdfcore::Document::open(program.MakePdf(5, QStringLiteral("closed.pdf"))).document;
    ASSERT_TRUE(closed.isOpen());
    Dlg onFile(closed, module->GetUIMgr(), nullptr);
    script.steps.push_back([&](QDialog* shown) {
        auto* d = dynamic_cast<Dlg*>(shown);
        ASSERT_NE(d, nullptr);
        // Built from a plain file rather than from a document of the program, the dialog has no
        // element to hand out.
        EXPECT_EQ(d->GetElement(), nullptr);
        EXPECT_EQ(d->Preview()->GetPageCount(), 5);
        auto* page = DialogScript::findById<QLineEdit>(d, 2656);
        type(page, QStringLiteral("9"));
        EXPECT_EQ(page->text(), QStringLiteral("5"));
        // A page number beyond the last is corrected to 5. The preview counts from 0 and therefore
        // shows index 4.
        EXPECT_EQ(d->Preview()->GetPageIndex(), 4);
        d->BoxEdit(5)->setPlainText(QStringLiteral("x"));
        d->OkButton()->click();
    });
    EXPECT_EQ(onFile.RunHeaderFooterDialog(1), qx::platform::IDOK);
    // The settings remain readable after the dialog has closed, because the dialog object still
    // lives in the test.
    EXPECT_EQ(onFile.GetSettings().footerRight, QStringLiteral("x"));
}

TEST_F(HeaderFooterDialog, TheFormatDialogOffersFiveStylesOrSixWithBates)
{
    for (int bates : {0, 1}) {
        CPDE_HF_PageNumDataFormatDlg dialog(module, bates, nullptr);
        dialog.SetPageStyle(1);
        dialog.SetDateStyle(20);
        dialog.SetPageOffset(0);
        dialog.show();
        EXPECT_EQ(dialog.PageList()->count(), bates ? 6 : 5);
        // Date style 20 is the last of the 21 entries.
        EXPECT_EQ(dialog.DateList()->count(), 21);
        EXPECT_EQ(dialog.PageList()->currentText(), QStringLiteral("1 of n"));
        EXPECT_EQ(dialog.DateList()->currentText(), QStringLiteral("yyyy-mm-dd"));
        // The edit shows the first page's number, which is the offset plus 1: offset 0 shows as 1,
        // and 5 typed below comes back as offset 4.
        EXPECT_EQ(dialog.StartEdit()->text(), QStringLiteral("1"));
        // Down at 1 keeps 1; typing 0 gives 1; typing 5 gives the offset 4.
        dialog.OnSpin(1);
        EXPECT_EQ(dialog.StartEdit()->text(), QStringLiteral("1"));
        dialog.StartEdit()->setText(QStringLiteral("0"));
        EXPECT_EQ(dialog.StartEdit()->text(), QStringLiteral("1"));
        dialog.StartEdit()->setText(QStringLiteral("5"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetPageStyle(), 1);
        EXPECT_EQ(dialog.GetDateStyle(), 20);
        EXPECT_EQ(dialog.GetPageOffset(), 4);
    }
    // Without a selection OK does nothing.
    CPDE_HF_PageNumDataFormatDlg none(module, 0, nullptr);
    none.show();
    // No style was set on this dialog, so neither a page style nor OK's usual result is available,
    // and accept has to leave it open.
    EXPECT_EQ(none.PageList()->currentIndex(), -1);
    none.accept();
    EXPECT_TRUE(none.isVisible());
    none.reject();
}

TEST(HeaderFooterView, MarginGuidesFollowTheQuarterTurns)
{
    const qx::pdfcore::Rect box {0, 0, 300, 400};
    struct Case {
        // With one quarter turn the shown top lies along the page's left edge and the shown left
        // along its bottom. The 10 therefore moves to x0 and the 72 to y0. A turn of -1 is the
        // same as 3.
        int q;
        qx::pdfcore::Rect want;
    } cases[] = {
        {0, {72, 20, 300 - 30, 400 - 10}},  // T 10, L 72, B 20, R 30
        {1, {10, 72, 300 - 20, 400 - 30}},
        {2, {30, 10, 300 - 72, 400 - 20}},
        {3, {20, 30, 300 - 10, 400 - 72}},
        {-1, {20, 30, 300 - 10, 400 - 72}},
    };
    for (const Case& c : cases) {
        const qx::pdfcore::Rect r = CPDE_PDHeaderFooterView::MarginRect(box, c.q, 10, 72, 20, 30);
        // Exact comparison is enough here, since whole numbers of this size have exact float
        // values.
        EXPECT_EQ(r.x0, c.want.x0) << c.q;
        EXPECT_EQ(r.y0, c.want.y0) << c.q;
        EXPECT_EQ(r.x1, c.want.x1) << c.q;
        EXPECT_EQ(r.y1, c.want.y1) << c.q;
    }
}

}  // namespace
