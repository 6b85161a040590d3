// Buttons and auto-complete in the running program: a click on a check box toggles it and the
// document's undo unchecks it, picking a radio button turns its sibling off and undo back on,
// Enter on a push button runs its button-up action once, a text field offers what was typed into
// it before, and the saved file keeps the values for other programs.
#include "form_session.h"
#include "page_ink.h"
#include "program_fixture.h"

#include "../forms/pdf_objects.h"

#include "annot/annot_handler_mgr.h"
#include "document/action_handler.h"
#include "editing/undo.h"
#include "forms/auto_complete.h"
#include "forms/button.h"
#include "forms/form_filler.h"
#include "forms/text_field.h"
#include "forms/widget.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/ui_types.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTest>

#include <string>

namespace {

using qx::forms::test::makePdf;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// 4 check box "agree"; 5 radio field "color" with 6 (red, on) and 7 (blue); 8 text "city";
// 12 password "pin"; 13 push button "go" with a button-up action.
QByteArray buttonsPdf()
{
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 ";
    const std::string box = "/MK << /BC [0 0 0] >> /DA (/ZaDb 0 Tf 0 g) ";
    return makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 8 0 R 12 0 R 13 0 R] "
        "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 11 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 6 0 R 7 0 R 8 0 R 12 "
        "0 R 13 0 R] >>",
        "<< " + w + box +
            "/FT /Btn /T (agree) /V /Off /AS /Off /Rect [20 340 40 360] /AA << /U 14 0 R >> /AP << "
            "/N << /Yes 9 0 R "
            "/Off 10 0 R >> >> >>",
        "<< /FT /Btn /Ff 49152 /T (color) /V /red /Kids [6 0 R 7 0 R] >>",
        "<< " + w + box +
            "/Parent 5 0 R /AS /red /Rect [20 290 40 310] /AP << /N << /red 9 0 R /Off 10 0 R >> "
            ">> >>",
        "<< " + w + box +
            "/Parent 5 0 R /AS /Off /Rect [60 290 80 310] /AP << /N << /blue 9 0 R /Off 10 0 R "
            ">> >> >>",
        "<< " + w + "/FT /Tx /T (city) /V () /Rect [20 240 220 270] /DA (/Helv 14 Tf 0 g) >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 17 >>stream\n0 g 3 3 14 14 re "
        "f\nendstream",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>stream\n\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< " + w +
            "/FT /Tx /T (pin) /Ff 8192 /V () /Rect [20 190 220 220] /DA (/Helv 14 Tf 0 g) >>",
        "<< " + w +
            "/FT /Btn /Ff 65536 /T (go) /Rect [20 140 80 170] /MK << /BG [0.8 0.8 0.8] /CA (Go) >> "
            "/DA (/Helv 12 Tf 0 g) /AA << /U 14 0 R >> >>",
        "<< /S /JavaScript /JS (go) >>",
    });
}

// Counts the button-up actions a script would run.
class ButtonScript : public qx::test::FieldActionScript {
public:
    BOOL OnTriggeredAction(
        const Object& action, int trigger, IPDE_PEDocument*, IPDE_DocView*) override
    {
        if (!action.get("S").isName("JavaScript"))
            return 0;
        if (trigger == 3) {
            ++buttonUps;
            // As a script that hides or restyles the field: its appearance is rebuilt.
            if (restyle)
                restyle->ResetAppearance(nullptr, 0);
        }
        return 1;
    }
    int buttonUps = 0;
    CBF_Widget* restyle = nullptr;
};

struct ButtonSession : qx::test::FormProgram {
    IPDE_Undo* undo = nullptr;
    ButtonScript* script = nullptr;

    bool start()
    {
        if (!open(buttonsPdf(), QStringLiteral("buttons.pdf")))
            return false;
        undo = GetUndoInterface(program.Host());
        script = new ButtonScript;  // owned by the action handler
        program.Host()->GetActionHandler()->AddPluginHandler(script);
        return undo != nullptr;
    }

    void click(float x, float y)
    {
        program.Click(program.ClientPoint(0, x, y));
        ProgramFixture::ProcessEvents();
    }
    void clickBeside() { click(260, 100); }
};

Object fieldValue(const Document& doc, int index)
{
    return qx::pdfcore::pageDictionary(doc, 0).get("Annots").at(index);
}

TEST(ProgramFormButtons, CheckBoxAndRadioButtonsToggleUndoAndSave)
{
    ButtonSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* agree = s.widget(4);
    CBF_Widget* red = s.widget(6);
    CBF_Widget* blue = s.widget(7);
    ASSERT_NE(agree, nullptr);
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);

    // A click toggles the check box; the document's undo unchecks it again.
    s.click(30, 350);
    EXPECT_TRUE(agree->IsChecked());
    EXPECT_TRUE(s.doc->IsModified());
    EXPECT_TRUE(s.undo->CanUndo(s.doc));
    s.undo->Undo(s.doc);
    EXPECT_FALSE(agree->IsChecked());
    EXPECT_EQ(agree->GetAnnotDict().get("AS").toName(), std::string("Off"));
    s.undo->Redo(s.doc);
    EXPECT_TRUE(agree->IsChecked());

    // A second click turns it off; Space on the focused box turns it on again.
    s.click(30, 350);
    EXPECT_FALSE(agree->IsChecked());
    EXPECT_EQ(s.doc->GetFocusAnnot(), agree);
    s.program.Key(Qt::Key_Space);
    EXPECT_TRUE(agree->IsChecked());
    // Letters and digits leave the focused box as it is; Enter toggles it as Space does.
    for (int key : {Qt::Key_X, Qt::Key_A, Qt::Key_1}) {
        s.program.Key(key);
        EXPECT_TRUE(agree->IsChecked()) << key;
        EXPECT_EQ(s.doc->GetFocusAnnot(), agree);
    }
    s.program.Key(Qt::Key_Return);
    EXPECT_FALSE(agree->IsChecked());
    s.program.Key(Qt::Key_Return);
    EXPECT_TRUE(agree->IsChecked());

    // The second radio button turns the first off; undo turns the first back on.
    ASSERT_TRUE(red->IsChecked());
    s.click(70, 300);
    EXPECT_TRUE(blue->IsChecked());
    EXPECT_FALSE(red->IsChecked());
    s.undo->Undo(s.doc);
    EXPECT_TRUE(red->IsChecked());
    EXPECT_FALSE(blue->IsChecked());
    // A click on the radio button that is on leaves it on.
    s.click(30, 300);
    EXPECT_TRUE(red->IsChecked());
    s.click(70, 300);
    EXPECT_TRUE(blue->IsChecked());
    // A letter on a focused radio button that is off does not pick it; Space does.
    s.program.Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(s.doc->GetFocusAnnot(), red);
    s.program.Key(Qt::Key_R);
    EXPECT_FALSE(red->IsChecked());
    s.program.Key(Qt::Key_Space);
    EXPECT_TRUE(red->IsChecked());
    s.click(70, 300);
    EXPECT_TRUE(blue->IsChecked());
    s.clickBeside();

    const QString copy = s.saveCopy(QStringLiteral("saved.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    s.program.Stop();
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(fieldValue(saved.document, 0).get("AS").toName(), std::string("Yes"));
    EXPECT_EQ(fieldValue(saved.document, 0).get("V").toName(), std::string("Yes"));
    EXPECT_EQ(fieldValue(saved.document, 1).get("AS").toName(), std::string("Off"));
    EXPECT_EQ(fieldValue(saved.document, 2).get("AS").toName(), std::string("blue"));
    EXPECT_EQ(fieldValue(saved.document, 2).get("Parent").get("V").toName(), std::string("blue"));

    const std::vector<QImage> renderings = qx::test::OtherRenderings(copy, s.program.Folder());
    ASSERT_EQ(renderings.size(), 2u);
    for (const QImage& image : renderings) {
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(qx::test::InkIn(image, 23, 343, 37, 357), 100);  // agree: on
        EXPECT_LT(qx::test::InkIn(image, 23, 293, 37, 307), 20);   // red: off
        EXPECT_GT(qx::test::InkIn(image, 63, 293, 77, 307), 100);  // blue: on
    }
}

TEST(ProgramFormButtons, EnterOnAPushButtonRunsItsActionOnce)
{
    ButtonSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* go = s.widget(13);
    ASSERT_NE(go, nullptr);
    s.click(50, 155);
    EXPECT_EQ(s.script->buttonUps, 1);
    EXPECT_EQ(s.doc->GetFocusAnnot(), go);
    s.program.Key(Qt::Key_Return);
    EXPECT_EQ(s.script->buttonUps, 2);
}

TEST(ProgramFormButtons, WhatAButtonUpAndSpaceDo)
{
    ButtonSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* agree = s.widget(4);
    CBF_Widget* blue = s.widget(7);
    ASSERT_NE(agree, nullptr);
    ASSERT_NE(blue, nullptr);

    // A release whose press began elsewhere is ignored by a check box; an active radio button
    // takes it and turns on.
    const QPoint onAgree = s.program.ClientPoint(0, 30, 350);
    CFFL_FormFiller* box = s.filler->GetFormFiller(agree, true);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->OnLButtonUp(s.pageView, agree, 0, onAgree), 0);
    EXPECT_FALSE(agree->IsChecked());
    CFFL_FormFiller* radio = s.filler->GetFormFiller(blue, true);
    ASSERT_NE(radio, nullptr);
    radio->SetValid(true);
    EXPECT_EQ(radio->OnLButtonUp(s.pageView, blue, 0, s.program.ClientPoint(0, 70, 300)), 1);
    EXPECT_TRUE(blue->IsChecked());
    radio->SetValid(false);

    // Space on the focused box whose button-up action restyles the field does not toggle it.
    s.click(30, 350);
    ASSERT_TRUE(agree->IsChecked());
    const int ups = s.script->buttonUps;
    s.script->restyle = agree;
    s.program.Key(Qt::Key_Space);
    EXPECT_EQ(s.script->buttonUps, ups + 1);
    EXPECT_TRUE(agree->IsChecked());
    s.script->restyle = nullptr;
    s.program.Key(Qt::Key_Space);
    EXPECT_FALSE(agree->IsChecked());
}

TEST(ProgramFormButtons, UndoStepsThroughTypingThenThroughCommittedValues)
{
    ButtonSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* city = s.widget(8);
    ASSERT_NE(city, nullptr);
    s.click(30, 255);
    s.type(QStringLiteral("Ada"));
    s.clickBeside();
    ASSERT_EQ(city->GetValue(), QStringLiteral("Ada"));

    // While the field is open, undo walks back what was typed; the field stays open.
    s.click(30, 255);
    auto* text = dynamic_cast<CFFL_TextField*>(s.filler->GetFormFiller(city, false));
    ASSERT_NE(text, nullptr);
    CPWL_Edit* edit = text->GetEdit(s.pageView);
    ASSERT_NE(edit, nullptr);
    s.program.Key(Qt::Key_End);
    s.type(QStringLiteral("m"));
    ASSERT_EQ(edit->GetText(), QStringLiteral("Adam"));
    ASSERT_TRUE(s.undo->HasUndoContext(s.doc));
    s.undo->Undo(s.doc);
    EXPECT_EQ(s.doc->GetFocusAnnot(), city);
    EXPECT_EQ(edit->GetText(), QStringLiteral("Ada"));
    s.clickBeside();
    EXPECT_EQ(city->GetValue(), QStringLiteral("Ada"));

    // Then the committed value goes back, and comes again with redo.
    s.undo->Undo(s.doc);
    EXPECT_EQ(city->GetValue(), QString());
    s.undo->Redo(s.doc);
    EXPECT_EQ(city->GetValue(), QStringLiteral("Ada"));
}

TEST(ProgramFormButtons, TypedValuesAreOfferedAgain)
{
    ButtonSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* city = s.widget(8);
    CBF_Widget* pin = s.widget(12);
    ASSERT_NE(city, nullptr);
    ASSERT_NE(pin, nullptr);
    CFFL_AutoComplete* service = GetAutoCompleteService(s.program.Host());
    ASSERT_NE(service, nullptr);

    s.click(30, 255);
    EXPECT_NE(service->GetAttachedEdit(), nullptr);
    s.type(QStringLiteral("Rome"));
    s.clickBeside();
    ASSERT_EQ(city->GetValue(), QStringLiteral("Rome"));
    EXPECT_EQ(service->GetWindow(), nullptr);

    // A password field never attaches and what it takes is not remembered.
    s.click(30, 205);
    EXPECT_EQ(service->GetAttachedEdit(), nullptr);
    s.type(QStringLiteral("secret"));
    s.clickBeside();
    EXPECT_EQ(pin->GetValue(), QStringLiteral("secret"));
    ASSERT_NE(service->GetStore(), nullptr);
    EXPECT_EQ(service->GetStore()->Entries(QStringLiteral("pin")), nullptr);

    // "Ro" offers Rome under the field; Down and Enter fill in the rest, selected.
    s.click(30, 255);
    auto* text = dynamic_cast<CFFL_TextField*>(s.filler->GetFormFiller(city, false));
    ASSERT_NE(text, nullptr);
    CPWL_Edit* edit = text->GetEdit(s.pageView);
    ASSERT_NE(edit, nullptr);
    s.program.Key(Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        s.program.Key(Qt::Key_Backspace);
    s.type(QStringLiteral("Ro"));
    CGW_AutoCompleteWnd* list = service->GetWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Rome"));
    // Under the field: its bottom-left corner on the screen.
    const QPoint under = s.program.PageWindow()->mapToGlobal(s.program.ClientPoint(0, 20, 240));
    EXPECT_NEAR(list->geometry().top(), under.y(), 3);
    EXPECT_NEAR(list->geometry().left(), under.x(), 3);

    s.program.Key(Qt::Key_Down);
    s.program.Key(Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(edit->GetText(), QStringLiteral("Rome"));
    std::int32_t start = -1;
    std::int32_t end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(s.doc->GetFocusAnnot(), city);

    // Back to "Ro" the list shows again; "Roo" matches nothing and hides it.
    s.program.Key(Qt::Key_Backspace);
    EXPECT_EQ(edit->GetText(), QStringLiteral("Ro"));
    EXPECT_TRUE(list->isVisible());
    s.type(QStringLiteral("o"));
    EXPECT_FALSE(list->isVisible());
    s.program.Key(Qt::Key_Backspace);
    ASSERT_TRUE(list->isVisible());

    // Zoomed onto the bottom of the page the field leaves the page window: the list hides.
    IPDE_DocView* view = s.doc->GetCurrentDocView();
    ASSERT_NE(view, nullptr);
    view->ZoomToRect(0, 0, 100, 0, 60);
    s.program.WaitForRendering();
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(list->isVisible());
}

TEST(ProgramFormButtons, DeleteRemovesTheSelectedEntry)
{
    ButtonSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* city = s.widget(8);
    ASSERT_NE(city, nullptr);
    CFFL_AutoComplete* service = GetAutoCompleteService(s.program.Host());
    ASSERT_NE(service, nullptr);
    // Values typed by earlier tests of this process would rank first.
    QStringList earlier;
    service->GetStore()->GetMatches(QStringLiteral("city"), QString(), earlier);
    for (const QString& value : earlier)
        service->GetStore()->RemoveValue(QStringLiteral("city"), value);
    for (const QString& value : {QStringLiteral("Rome"), QStringLiteral("Robert")}) {
        s.click(30, 255);
        s.program.Key(Qt::Key_End);
        for (int i = 0; i < 6; ++i)
            s.program.Key(Qt::Key_Backspace);
        s.type(value);
        s.clickBeside();
        ASSERT_EQ(city->GetValue(), value);
    }

    s.click(30, 255);
    s.program.Key(Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        s.program.Key(Qt::Key_Backspace);
    CGW_AutoCompleteWnd* list = service->GetWindow();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isVisible());
    ASSERT_EQ(list->count(), 2);
    s.program.Key(Qt::Key_Down);
    ASSERT_EQ(list->currentItem()->text(), QStringLiteral("Robert"));
    s.program.Key(Qt::Key_Delete);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(list->isVisible());
    QStringList matches;
    service->GetStore()->GetMatches(QStringLiteral("city"), QStringLiteral("Ro"), matches);
    EXPECT_EQ(matches, QStringList({QStringLiteral("Rome")}));
    // The field's text is left alone.
    auto* text = dynamic_cast<CFFL_TextField*>(s.filler->GetFormFiller(city, false));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetEdit(s.pageView)->GetText(), QStringLiteral("Ro"));

    // Text composed through the input method is completed too.
    s.program.Key(Qt::Key_Backspace);
    s.program.Key(Qt::Key_Backspace);
    EXPECT_FALSE(list->isVisible());
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("Ro"));
    QApplication::sendEvent(s.program.PageWindow(), &event);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(text->GetEdit(s.pageView)->GetText(), QStringLiteral("Ro"));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 1);
}

// The list offers the entries longer than the typed text that begin with it, at every length
// about its entries' (one shorter, as long, longer), while typing, deleting and asking with Down.
TEST(ProgramFormButtons, TheListFollowsTheTypedTextAtEveryLengthAboutItsEntries)
{
    ButtonSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* city = s.widget(8);
    ASSERT_NE(city, nullptr);
    CFFL_AutoComplete* service = GetAutoCompleteService(s.program.Host());
    ASSERT_NE(service, nullptr);
    CGW_AutoCompleteDefaultDS* store = service->GetStore();
    ASSERT_NE(store, nullptr);
    QStringList earlier;
    store->GetMatches(QStringLiteral("city"), QString(), earlier);
    for (const QString& value : earlier)
        store->RemoveValue(QStringLiteral("city"), value);
    store->AddValue(QStringLiteral("city"), QStringLiteral("Rome"));
    store->AddValue(QStringLiteral("city"), QStringLiteral("Robert"));

    s.click(30, 255);
    auto* text = dynamic_cast<CFFL_TextField*>(s.filler->GetFormFiller(city, false));
    ASSERT_NE(text, nullptr);
    CPWL_Edit* edit = text->GetEdit(s.pageView);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->GetText(), QString());
    const QString down = QStringLiteral("\x1F");  // the Down key
    const struct {
        QString typed;  // letters; "\b" is Backspace, down Down
        QString text;
        QStringList offered;  // empty: the list is hidden
    } steps[] = {
        {QStringLiteral("R"), QStringLiteral("R"),
            {QStringLiteral("Robert"), QStringLiteral("Rome")}},
        {QStringLiteral("obe"), QStringLiteral("Robe"), {QStringLiteral("Robert")}},
        {QStringLiteral("r"), QStringLiteral("Rober"), {QStringLiteral("Robert")}},
        {QStringLiteral("t"), QStringLiteral("Robert"), {}},
        {QStringLiteral("a"), QStringLiteral("Roberta"), {}},
        {down, QStringLiteral("Roberta"), {}},
        {QStringLiteral("\b"), QStringLiteral("Robert"), {}},
        {down, QStringLiteral("Robert"), {}},
        {QStringLiteral("\b"), QStringLiteral("Rober"), {QStringLiteral("Robert")}},
        {QStringLiteral("\b\b\bm"), QStringLiteral("Rom"), {QStringLiteral("Rome")}},
        {QStringLiteral("e"), QStringLiteral("Rome"), {}},
        {QStringLiteral("oooooooooooo"), QStringLiteral("Romeoooooooooooo"), {}},
        {QString(16, QLatin1Char('\b')), QString(), {}},
        {down, QString(), {QStringLiteral("Robert"), QStringLiteral("Rome")}},
    };
    for (const auto& step : steps) {
        for (QChar c : step.typed) {
            if (c == u'\b')
                s.program.Key(Qt::Key_Backspace);
            else if (QString(c) == down)
                s.program.Key(Qt::Key_Down);
            else
                s.type(QString(c));
        }
        const std::string at = step.text.toStdString();
        EXPECT_EQ(edit->GetText(), step.text) << at;
        CGW_AutoCompleteWnd* list = service->GetWindow();
        ASSERT_NE(list, nullptr) << at;
        QStringList offered;
        if (list->isVisible())
            for (int i = 0; i < list->count(); ++i)
                offered << list->item(i)->text();
        offered.sort();
        EXPECT_EQ(offered, step.offered) << at << ": " << offered.join(u',').toStdString();
    }
}

}  // namespace
