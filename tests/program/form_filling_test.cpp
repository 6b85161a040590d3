// Filling in text fields in the running program: a click into a field opens its editor, keys
// typed into the page window reach it through the document's selection, a click beside it
// commits the value with its appearance, and the saved file keeps it for other programs; field
// actions answer through a stand-in for the script engine on the real host's action handler.
#include "../common/interop.h"
#include "form_session.h"
#include "page_ink.h"
#include "program_fixture.h"

#include "../forms/pdf_objects.h"

#include "annot/annot_handler_mgr.h"
#include "document/action_handler.h"
#include "document/core_annot.h"
#include "editing/undo.h"
#include "forms/field_filler.h"
#include "forms/form_filler.h"
#include "forms/highlight.h"
#include "forms/inter_form.h"
#include "forms/module.h"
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
#include "ui/caption_bar.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

namespace {

using qx::forms::test::makePdf;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// "name" plain; "code" a comb of five cells with a keystroke action; "city" with keystroke and
// validate actions; "pin" a password.
QByteArray formPdf()
{
    // These entries are shared by the four fields. "/P 3 0 R" names the page by object number, so
    // the page has to stay the third string handed to makePdf.
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 ";
    // Objects are numbered by their place in this list, starting at 1: the catalog is 1, the page
    // 3, "name" 4, "code" 5, "city" 6, the two actions 7 and 8, the font 9 and "pin" 10. The
    // references inside the strings and the numbers the tests pass to widget() both rely on that,
    // so a new object belongs at the end; anywhere else it shifts the ones after it.
    return makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 10 0 R] /DA (/Helv "
        "0 "
        "Tf 0 g) /DR << /Font << /Helv 9 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R 6 0 R 10 0 R] "
        ">>",
        "<< " + w + "/FT /Tx /T (name) /V () /Rect [20 340 220 380] /DA (/Helv 24 Tf 0 g) >>",
        "<< " + w +
            "/FT /Tx /T (code) /Ff 16777216 /MaxLen 5 /V () /Rect [20 290 220 320] /DA (/Helv 14 "
            "Tf 0 g) /AA << /K 7 0 R >> >>",
        "<< " + w +
            "/FT /Tx /T (city) /V () /Rect [20 240 220 270] /DA (/Helv 14 Tf 0 g) /AA << /K 7 0 "
            "R /V 8 0 R >> >>",
        "<< /S /JavaScript /JS (keystroke) >>",
        "<< /S /JavaScript /JS (validate) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< " + w +
            "/FT /Tx /T (pin) /Ff 8192 /V () /Rect [20 190 220 220] /DA (/Helv 14 Tf 0 g) >>",
    });
}

// Answers field actions as a script would: a keystroke "x" is refused, "z" goes in as "Z", and a
// value "bad" is validated into "GOOD". Every keystroke record is kept.
class ScriptStandIn : public qx::test::FieldActionScript {
public:
    // The record is held by value, so a test can still read it after the action that delivered it
    // has finished.
    struct Seen {
        int trigger;
        PDE_FieldActionData data;
    };
    BOOL OnTriggeredAction(
        const Object& action, int trigger, IPDE_PEDocument*, IPDE_DocView*) override
    {
        // The record of the field action now running is reached through the widget class, not
        // through the arguments. The pointer leads to the live record, so what is written through
        // it below is the answer the field gets.
        PDE_FieldActionData* data = CBF_Widget::RunningActionData();
        // Without a running field action, or for an action that is not JavaScript, nothing is
        // recorded and nothing is answered.
        if (!data || !action.get("S").isName("JavaScript"))
            return 0;
        // The copy is taken before the answer is written, so it shows what the field asked. For a
        // typed "z" the kept change is "z" although the field receives "Z", and for "bad" the kept
        // value is "bad", not "GOOD".
        seen.push_back({trigger, *data});
        // Trigger 12 is the keystroke action and 14 below the validate action. The keystroke
        // action also runs once for the commit, with willCommit set; that run is left unanswered
        // here, so only single keys can be refused or rewritten.
        if (trigger == 12 && !data->willCommit) {
            if (data->change == QLatin1String("x"))
                data->result = 0;
            else if (data->change == QLatin1String("z"))
                data->change = QStringLiteral("Z");
        }
        if (trigger == 14 && data->value == QLatin1String("bad"))
            data->value = QStringLiteral("GOOD");
        return 1;
    }
    // Records pile up in the order the actions ran, from start() on. A test that looks at one step
    // clears the list just before that step.
    std::vector<Seen> seen;
};

struct FormSession : qx::test::FormProgram {
    CPDE_AnnotHandlerMgr* annots = nullptr;
    ScriptStandIn* script = nullptr;

    // Opens the default form and then hooks in the script, so actions run during the opening are
    // not recorded. Returns false when the document does not open or the host's handler manager is
    // not of the expected class.
    bool start()
    {
        if (!open(formPdf(), QStringLiteral("form.pdf")))
            return false;
        annots = dynamic_cast<CPDE_AnnotHandlerMgr*>(program.Host()->GetAnnotHandlerMgr());
        script = new ScriptStandIn;  // owned by the action handler
        program.Host()->GetActionHandler()->AddPluginHandler(script);
        return annots != nullptr;
    }

    // A click into the widget at a page point, through the annotation dispatcher (the press is
    // recorded as the page window's own would be).
    void clickInto(CBF_Widget* w, float x, float y)
    {
        const QPoint pt = program.ClientPoint(0, x, y);
        CFFL_InputTracker::Record(QEvent::MouseButtonPress, 0, Qt::NoModifier);
        // Press and release go to the same point, so this is a plain click with no drag between
        // them. Both name the widget directly, which skips the page window's own search for what
        // lies under the pointer.
        annots->OnLButtonDown(pageView, w, 0, pt);
        annots->OnLButtonUp(pageView, w, 0, pt);
        ProgramFixture::ProcessEvents();
    }

    // The editor is looked up anew at each call, because the filler's windows come and go: Enter
    // and Escape, for example, leave it with none. Null comes back when the field has no filler or
    // one that is not a text filler, so tests assert on the result before using it.
    CPWL_Edit* edit(CBF_Widget* w)
    {
        auto* text = dynamic_cast<CFFL_TextField*>(filler->GetFormFiller(w, false));
        return text ? text->GetEdit(pageView) : nullptr;
    }

    // A click on the page beside every field.
    void clickBeside() { program.Click(program.ClientPoint(0, 260, 220)); }
};

// Follows one value along its whole way: typed into the editor, committed to the widget, written
// to a copy, then read back from that file by the library, checked by qpdf and drawn by other
// renderers.
TEST(ProgramFormFilling, TypedTextIsCommittedSavedAndShownByOtherPrograms)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);

    // The point (30, 360) lies inside the rectangle of "name", [20 340 220 380], near its left
    // edge.
    s.clickInto(name, 30, 360);
    EXPECT_EQ(s.doc->GetFocusAnnot(), name);
    EXPECT_EQ(s.doc->GetSelectionHandlerName(), QByteArray("FormFiller"));
    s.type(QStringLiteral("Grace"));
    ASSERT_NE(s.edit(name), nullptr);
    EXPECT_EQ(s.edit(name)->GetText(), QStringLiteral("Grace"));
    // Not stored before the commit; Tab commits it, moves on to the next field and types no tab.
    EXPECT_EQ(name->GetValue(), QString());
    s.program.Key(Qt::Key_Tab);
    EXPECT_EQ(s.doc->GetFocusAnnot(), s.widget(5));
    EXPECT_EQ(name->GetValue(), QStringLiteral("Grace"));

    // The Tab above left the focus in "code", so this click closes that field. It lands at x =
    // 260, to the right of every field, as they all end at x = 220.
    s.clickBeside();
    EXPECT_EQ(s.doc->GetFocusAnnot(), nullptr);
    EXPECT_EQ(name->GetValue(), QStringLiteral("Grace"));
    EXPECT_TRUE(s.doc->IsModified());
    // The field started without an appearance, so a normal appearance found here was made by the
    // commit.
    EXPECT_TRUE(name->GetAnnotDict().get("AP").get("N").isDictionary());

    const QString copy = s.saveCopy(QStringLiteral("filled.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    // The program is stopped before the copy is examined, so the checks below depend on the file
    // alone. The fixture's folder has to outlast the stop, since the renderings further down still
    // use it.
    s.program.Stop();
    // qpdf has to be installed for this. It exits with 0 only when it finds neither errors nor
    // warnings, and QProcess::execute returns a negative number when the tool cannot be started,
    // so that case fails here too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved.ok());
    const Object annots = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots");
    ASSERT_EQ(annots.size(), 4);
    // The page's /Annots order is the order written in formPdf(), so index 0 is "name".
    EXPECT_EQ(annots.at(0).get("T").toText(), QStringLiteral("name"));
    EXPECT_EQ(annots.at(0).get("V").toText(), QStringLiteral("Grace"));

    const std::vector<QImage> renderings = qx::test::OtherRenderings(copy, s.program.Folder());
    ASSERT_EQ(renderings.size(), 2u);
    for (const QImage& image : renderings) {
        ASSERT_FALSE(image.isNull());
        EXPECT_GT(qx::test::InkIn(image, 20, 340, 220, 380), 50);  // "Grace"
    }
}

// "notes" a rich-text field whose rich value matches its "V"; "stale" one whose "V" another writer
// changed after the rich value was written.
QByteArray richFormPdf()
{
    // The field flag 33554432 is bit 26 of /Ff, which marks a text field as rich text.
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 /FT /Tx /Ff 33554432 ";
    const std::string body = "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>";
    // Numbering starts at 1 again: "notes" is object 4, "stale" 5 and the font 6. Neither field
    // has actions, so the tests on this form need no script.
    return makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 6 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R] >>",
        "<< " + w + "/T (notes) /V (Hello) /RV (" + body +
            "Hello</p></body>) /DS (font: 12pt Helvetica) /Rect [20 340 220 380] /DA (/Helv 14 Tf "
            "0 g) >>",
        "<< " + w + "/T (stale) /V (Changed) /RV (" + body +
            "Old</p></body>) /Rect [20 290 220 320] /DA (/Helv 14 Tf 0 g) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

// Checks that plain and rich value move together: the commit rewrites both, and a single undo puts
// both back. It then opens the field whose two values disagree.
TEST(ProgramFormFilling, RichTextFieldsKeepTheirRichValueThroughEditAndUndo)
{
    FormSession s;
    ASSERT_TRUE(s.open(richFormPdf(), QStringLiteral("rich.pdf")));
    s.annots = dynamic_cast<CPDE_AnnotHandlerMgr*>(s.program.Host()->GetAnnotHandlerMgr());
    ASSERT_NE(s.annots, nullptr);
    CBF_Widget* notes = s.widget(4);
    CBF_Widget* stale = s.widget(5);
    ASSERT_TRUE(notes && stale);
    // Taken before the edit, so that the undo can be compared with the exact original markup and
    // not just with its text.
    const QString oldRich = notes->GetAnnotDict().get("RV").toText();

    s.clickInto(notes, 30, 360);
    ASSERT_NE(s.edit(notes), nullptr);
    EXPECT_EQ(s.edit(notes)->GetText(), QStringLiteral("Hello"));
    s.type(QStringLiteral("X"));
    s.clickBeside();
    const QString value = notes->GetValue();
    // The caret goes where the click put it, so the place of the "X" is not fixed. The test asks
    // only for the five letters of "Hello" plus one, and for an "X" among them.
    EXPECT_EQ(value.size(), 6);
    EXPECT_TRUE(value.contains(u'X'));
    const QString rich = notes->GetAnnotDict().get("RV").toText();
    EXPECT_TRUE(rich.contains(QStringLiteral("<body"))) << rich.toStdString();
    // Stripping everything between angle brackets leaves the text of the markup, which has to
    // equal the plain value. That comparison works because the value holds no character that XML
    // would write as an entity.
    QString richPlain = rich;
    richPlain.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    EXPECT_EQ(richPlain, value) << rich.toStdString();

    IPDE_Undo* undo = GetUndoInterface(s.program.Host());
    // The commit has to have left a step on the undo stack; otherwise the undo below would have
    // nothing to take back.
    ASSERT_TRUE(undo && undo->CanUndo(s.doc));
    undo->Undo(s.doc);
    EXPECT_EQ(notes->GetValue(), QStringLiteral("Hello"));
    EXPECT_EQ(notes->GetAnnotDict().get("RV").toText(), oldRich);

    // A "V" that no longer matches the rich value wins.
    s.clickInto(stale, 30, 305);
    ASSERT_NE(s.edit(stale), nullptr);
    EXPECT_EQ(s.edit(stale)->GetText(), QStringLiteral("Changed"));
    // Nothing was typed, so closing the field has to leave "V" as it was and not bring back "Old"
    // from the rich value.
    s.clickBeside();
    EXPECT_EQ(stale->GetValue(), QStringLiteral("Changed"));
}

// Checks the appearance of a rich field from two sides: its content stream must select a font, and
// programs that know nothing of the editor must draw text from it.
TEST(ProgramFormFilling, AFilledRichFieldShowsItsTextInOtherRenderers)
{
    FormSession s;
    ASSERT_TRUE(s.open(richFormPdf(), QStringLiteral("rich.pdf")));
    s.annots = dynamic_cast<CPDE_AnnotHandlerMgr*>(s.program.Host()->GetAnnotHandlerMgr());
    ASSERT_NE(s.annots, nullptr);
    CBF_Widget* notes = s.widget(4);
    ASSERT_NE(notes, nullptr);
    s.clickInto(notes, 30, 360);
    ASSERT_NE(s.edit(notes), nullptr);
    s.type(QStringLiteral("World"));
    s.clickBeside();
    ASSERT_TRUE(notes->GetValue().contains(QStringLiteral("World")));
    const QByteArray ap = notes->GetAnnotDict().get("AP").get("N").readDecoded();
    // Tf is the PDF operator that selects a font; text cannot be shown in a content stream without
    // one being set.
    EXPECT_TRUE(ap.contains(" Tf")) << ap.toStdString();
    const QString copy = s.saveCopy(QStringLiteral("rich-filled.pdf"));
    ASSERT_FALSE(copy.isEmpty());
    s.program.Stop();
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    // Each tool is run and checked by itself, so a failure names the one that drew nothing.
    for (const char* tool : {"pdftoppm", "gs", "mutool"}) {
        QString error;
        const QImage image =
            qx::test::renderWithOther(QString::fromLatin1(tool), copy, 0, 72, &error);
        ASSERT_FALSE(image.isNull()) << tool << ": " << error.toStdString();
        EXPECT_GT(qx::test::InkIn(image, 20, 340, 220, 380), 50) << tool;
    }
    // Helvetica is not embedded: poppler and Ghostscript draw it with other faces than MuPDF,
    // so only the ink above is compared for them.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(copy, 0, 144))
        if (r.tool == QLatin1String("mutool"))
            EXPECT_TRUE(r.passed) << r.message.toStdString();
}

// Unlike clickInto(), this test sends the click to the page window, so finding the field under the
// pointer is part of what is checked.
TEST(ProgramFormFilling, AClickInThePageWindowOpensTheFieldUnderTheHandTool)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);
    // The press goes through the page window and the hand tool's pointer handlers.
    s.program.Click(s.program.ClientPoint(0, 30, 360));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(s.doc->GetFocusAnnot(), name);
    s.type(QStringLiteral("Ada"));
    ASSERT_NE(s.edit(name), nullptr);
    EXPECT_EQ(s.edit(name)->GetText(), QStringLiteral("Ada"));
    s.clickBeside();
    EXPECT_EQ(s.doc->GetFocusAnnot(), nullptr);
    EXPECT_EQ(name->GetValue(), QStringLiteral("Ada"));
}

// The caret is placed in the middle of the text because a character mistaken for a command would
// show there: a Delete would eat the "b", and a Home would put what follows in front of the "a".
TEST(ProgramFormFilling, PunctuationTypedInsideTheTextOnlyInsertsItself)
{
    // Qt's codes of these characters are the edit's own Delete, Insert, Home, End and arrow codes.
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);
    s.clickInto(name, 30, 360);
    s.type(QStringLiteral("abc"));
    s.program.Key(Qt::Key_Home);
    s.program.Key(Qt::Key_Right);
    // As an example, "." has code 46, which is also the Windows virtual key code for Delete, and
    // "%" has 37, the one for the left arrow. With the caret after "a", the ten characters must
    // end up between "a" and "bc".
    s.type(QStringLiteral(".-#$%&'(!\""));
    ASSERT_NE(s.edit(name), nullptr);
    EXPECT_EQ(s.edit(name)->GetText(), QStringLiteral("a.-#$%&'(!\"bc"));
}

TEST(ProgramFormFilling, KeystrokeAndValidateActionsDecideWhatGoesIn)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* city = s.widget(6);
    ASSERT_NE(city, nullptr);

    s.clickInto(city, 30, 255);
    ASSERT_NE(s.edit(city), nullptr);
    s.type(QStringLiteral("ab"));
    // Starting from -1 makes the check below fail if GetSel writes nothing, since a real position
    // is never negative.
    std::int32_t start = -1;
    std::int32_t end = -1;
    // Refused: text and selection as before the key; rewritten: the action's text goes in.
    s.type(QStringLiteral("x"));
    EXPECT_EQ(s.edit(city)->GetText(), QStringLiteral("ab"));
    s.edit(city)->GetSel(start, end);
    // Start and end are both 2, the caret behind "ab": the refused key neither moved it nor left
    // anything selected.
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    s.type(QStringLiteral("z"));
    EXPECT_EQ(s.edit(city)->GetText(), QStringLiteral("abZ"));

    // The commit by mouse: a keystroke with will-commit and commit key 1, then validate.
    s.script->seen.clear();
    s.clickBeside();
    EXPECT_EQ(city->GetValue(), QStringLiteral("abZ"));
    // At least two records are needed before the indexing below. The order matters too: the
    // keystroke action gets its say on the commit before the value is validated.
    ASSERT_GE(s.script->seen.size(), 2u);
    EXPECT_EQ(s.script->seen[0].trigger, 12);
    EXPECT_EQ(s.script->seen[0].data.willCommit, 1);
    EXPECT_EQ(s.script->seen[0].data.commitKey, 1);
    EXPECT_EQ(s.script->seen[1].trigger, 14);
    EXPECT_EQ(s.script->seen[1].data.value, QStringLiteral("abZ"));

    // A validate action that rewrites the value stores its value.
    s.clickInto(city, 30, 255);
    // The caret has to stand behind "abZ" for three Backspaces to empty the field. The letters of
    // "bad" then pass the keystroke action untouched, as it reacts only to "x" and "z".
    s.program.Key(Qt::Key_End);
    for (int i = 0; i < 3; ++i)
        s.program.Key(Qt::Key_Backspace);
    s.type(QStringLiteral("bad"));
    EXPECT_EQ(s.edit(city)->GetText(), QStringLiteral("bad"));
    s.clickBeside();
    EXPECT_EQ(city->GetValue(), QStringLiteral("GOOD"));
    ASSERT_NE(s.edit(city), nullptr);
    // The editor has to take over the rewritten value as well; if it kept "bad", the screen and
    // the stored value would differ.
    EXPECT_EQ(s.edit(city)->GetText(), QStringLiteral("GOOD"));
}

// The keystroke action still runs for a key that no longer fits, and it learns of this through
// fieldFull, with no text in the change.
TEST(ProgramFormFilling, CombFieldRefusesTheSixthCharacterAsFull)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* code = s.widget(5);
    ASSERT_NE(code, nullptr);
    s.clickInto(code, 30, 305);
    // Five characters fill the field exactly, as its /MaxLen is 5. They are typed before the
    // records are cleared, so what remains afterwards comes from the sixth key.
    s.type(QStringLiteral("12345"));
    s.script->seen.clear();
    s.type(QStringLiteral("6"));
    ASSERT_NE(s.edit(code), nullptr);
    EXPECT_EQ(s.edit(code)->GetText(), QStringLiteral("12345"));
    ASSERT_FALSE(s.script->seen.empty());
    EXPECT_EQ(s.script->seen.back().data.fieldFull, 1);
    EXPECT_TRUE(s.script->seen.back().data.change.isEmpty());
    EXPECT_TRUE(s.script->seen.back().data.changeEx.isEmpty());
}

// Enter works as a switch on a single-line field: the first press commits and closes the editor,
// the next one opens it again with the stored value.
TEST(ProgramFormFilling, EnterCommitsASingleLineFieldAndReopensIt)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);
    s.clickInto(name, 30, 360);
    s.type(QStringLiteral("Ada"));
    // This pointer is used across closing and reopening, so the filler itself has to outlive its
    // windows; only the windows are expected to go.
    CFFL_FormFiller* filler = s.filler->GetFormFiller(name, false);
    ASSERT_NE(filler, nullptr);

    s.program.Key(Qt::Key_Return);
    EXPECT_EQ(name->GetValue(), QStringLiteral("Ada"));
    EXPECT_FALSE(filler->IsValid());
    EXPECT_EQ(filler->CountWindows(), 0);
    s.program.Key(Qt::Key_Return);
    EXPECT_TRUE(filler->IsValid());
    ASSERT_NE(s.edit(name), nullptr);
    EXPECT_EQ(s.edit(name)->GetText(), QStringLiteral("Ada"));

    // Escape discards what was typed since.
    s.type(QStringLiteral("m"));
    s.program.Key(Qt::Key_Escape);
    EXPECT_EQ(filler->CountWindows(), 0);
    // Leaving the field after Escape must not commit the dropped "m" late, so the value is checked
    // once more after this click.
    s.clickBeside();
    EXPECT_EQ(name->GetValue(), QStringLiteral("Ada"));
}

// The way the focus arrives decides the selection: a click sets only a caret, while a Tab selects
// everything, so that typing replaces the old value.
TEST(ProgramFormFilling, TabbingInSelectsTheWholeText)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);
    s.clickInto(name, 30, 360);
    s.type(QStringLiteral("Lovelace"));
    s.clickBeside();
    ASSERT_EQ(name->GetValue(), QStringLiteral("Lovelace"));

    // Clicking in leaves the text unselected.
    s.clickInto(name, 30, 360);
    ASSERT_NE(s.edit(name), nullptr);
    std::int32_t start = -1;
    std::int32_t end = -1;
    s.edit(name)->GetSel(start, end);
    EXPECT_EQ(start, end);
    // The field has to lose the focus first; otherwise setting it below would not be an arrival.
    s.clickBeside();

    // The focus arriving right after a Tab key (as the tab order moves it).
    CFFL_InputTracker::Record(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // No key is sent here. The Tab recorded just before is what tells the field how the focus
    // reached it.
    ASSERT_TRUE(s.doc->SetFocusAnnot(name, 0));
    ASSERT_NE(s.edit(name), nullptr);
    s.edit(name)->GetSel(start, end);
    EXPECT_EQ(start, 0);
    // "Lovelace" has eight characters, so a selection from 0 to 8 covers all of it.
    EXPECT_EQ(end, 8);
    // Typing replaces it all.
    s.type(QStringLiteral("Ada"));
    EXPECT_EQ(s.edit(name)->GetText(), QStringLiteral("Ada"));
}

// Returns null when the host's form interface is not the expected module class, which the tests
// assert on before they go on.
CBF_HighLight* highLightOf(ProgramFixture& program)
{
    auto* forms = dynamic_cast<CBF_Module*>(GetBaseFormInterface(program.Host()));
    return forms ? forms->GetHighLight() : nullptr;
}

// Finds the button by its visible label, so a change of that wording makes this return null and
// fails the test that uses it.
QToolButton* highlightButton(CReader_CaptionBar* bar)
{
    auto* impl = dynamic_cast<CPE_CaptionBarImpl*>(bar);
    if (!impl || !impl->Bar())
        return nullptr;
    for (QToolButton* button : impl->Bar()->findChildren<QToolButton*>())
        if (button->text() == QLatin1String("Highlight Fields"))
            return button;
    return nullptr;
}

TEST(ProgramFormFilling, MessageBarTogglesTheFieldTint)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_HighLight* high = highLightOf(s.program);
    ASSERT_NE(high, nullptr);
    ASSERT_EQ(high->CountBars(), 1);
    CReader_CaptionBar* bar = high->GetBar(0);
    auto* impl = dynamic_cast<CPE_CaptionBarImpl*>(bar);
    ASSERT_NE(impl, nullptr);
    // The bar may appear only after events have been processed, so the test waits for it and does
    // not look just once.
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return bar->IsVisible() != 0; }));
    EXPECT_EQ(impl->Bar()->MessageText(),
        QStringLiteral("This document contains interactive form fields."));
    QToolButton* button = highlightButton(bar);
    ASSERT_NE(button, nullptr);

    // The tint shows over the empty field "name" in the view, and goes with the toggle.
    auto fieldColour = [&] {
        // The window is marked for repainting and the rendering awaited before the grab; a shot
        // taken earlier could still show the colour from before the toggle. The sampled point
        // (200, 345) is inside "name", close to its lower right corner.
        s.program.PageWindow()->update();
        s.program.WaitForRendering();
        const QImage shot = s.program.PageWindow()->grab().toImage();
        return QColor(shot.pixel(s.program.ClientPoint(0, 200, 345)));
    };
    ASSERT_EQ(high->GetHighlightFlag(), 1);
    const QColor tinted = fieldColour();
    // The tint is recognised by its cast and not by an exact colour: blue has to exceed red by
    // more than 5. Once it is switched off, red and blue must be equal again.
    EXPECT_GT(tinted.blue(), tinted.red() + 5) << tinted.name().toStdString();
    button->click();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(high->GetHighlightFlag(), 0);
    const QColor plain = fieldColour();
    EXPECT_EQ(plain.red(), plain.blue()) << plain.name().toStdString();

    // Full screen hides the bar; leaving it brings the bar back.
    s.program.Host()->FireEnterFullScreen();
    EXPECT_EQ(bar->IsVisible(), 0);
    s.program.Host()->FireExitFullScreen();
    EXPECT_TRUE(ProgramFixture::WaitFor([&] { return bar->IsVisible() != 0; }));

    // A second window on the document gets its own bar; closing it takes only that one.
    QWidget other;
    // The second window is only announced to the host, with a bare widget in its place. It has to
    // be reported destroyed before that widget goes out of scope at the end of the test.
    s.program.Host()->FireFrameWindowCreated(s.doc, &other);
    EXPECT_EQ(high->CountBars(), 2);
    s.program.Host()->FireFrameWindowDestroyed(s.doc, &other);
    EXPECT_EQ(high->CountBars(), 1);
    // Comparing the pointer shows that the first window's bar is the one that stayed; the count
    // alone would not tell which of the two was removed.
    EXPECT_EQ(high->GetBar(0), bar);
}

TEST(ProgramFormFilling, ADocumentThatForbidsFillingShowsNoBar)
{
    // The fixture is used directly because the file has to be prepared before the program starts;
    // its folder is already available at that point.
    ProgramFixture program;
    const QString plain = program.Folder() + QStringLiteral("/plain.pdf");
    {
        // The file object lives in its own block, so it is flushed and closed before qpdf reads
        // the file.
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(formPdf());
    }
    const QString locked = program.Folder() + QStringLiteral("/locked.pdf");
    // The copy is encrypted with form filling and other modifications switched off, which gives
    // the program a document whose permissions forbid filling.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"),
                  {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                      QStringLiteral("256"), QStringLiteral("--form=n"),
                      QStringLiteral("--modify-other=n"), QStringLiteral("--"), plain, locked}),
        0);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(locked));
    CBF_HighLight* high = highLightOf(program);
    ASSERT_NE(high, nullptr);
    // A bar is still created for the window; it is only kept hidden.
    ASSERT_EQ(high->CountBars(), 1);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(high->GetBar(0)->IsVisible(), 0);
    // Asking for the bar explicitly must not override the document's permissions, so it has to
    // stay hidden after this as well.
    high->SetBarFlag(1);
    EXPECT_EQ(high->GetBar(0)->IsVisible(), 0);
}

// A step of the document's own undo stack.
class StepItem final : public IPDE_UndoItem {
public:
    // The counter belongs to the caller and has to exist for as long as the step can still be
    // undone.
    explicit StepItem(int* undone)
        : m_undone(undone)
    {}
    void Undo() override { ++*m_undone; }
    void Redo() override {}
    QString& GetName(QString& out) override
    {
        out = QStringLiteral("Step");
        return out;
    }
    // The step deletes itself, so it has to be created with new and must not be touched by its
    // creator after being released.
    void Release() override { delete this; }

private:
    int* m_undone;
};

// An open field keeps its own undo steps in front of the document's. The test puts one step on the
// document's stack and then undoes from inside the field until it closes.
TEST(ProgramFormFilling, UndoWithAFieldOpenClosesItUncommitted)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);
    IPDE_Undo* undo = GetUndoInterface(s.program.Host());
    ASSERT_NE(undo, nullptr);
    int undone = 0;
    undo->AddItem(s.doc, new StepItem(&undone), kUndoDocumentStack);

    s.clickInto(name, 30, 360);
    s.type(QStringLiteral("Oops"));
    EXPECT_TRUE(undo->HasUndoContext(s.doc));
    // Undo first walks back the typing inside the open field; past its start the field closes.
    ASSERT_NE(s.edit(name), nullptr);
    // A single undo has to change the text while the field stays open and focused.
    undo->Undo(s.doc);
    ASSERT_EQ(s.doc->GetFocusAnnot(), name);
    EXPECT_NE(s.edit(name)->GetText(), QStringLiteral("Oops"));
    // How many steps the typing was split into is not fixed, so this goes on until the focus
    // leaves the field. The limit of 8 ends the loop if the field does not close.
    for (int i = 0; i < 8 && s.doc->GetFocusAnnot() == name; ++i)
        undo->Undo(s.doc);
    EXPECT_EQ(s.doc->GetFocusAnnot(), nullptr);
    EXPECT_EQ(name->GetValue(), QString());
    CFFL_FormFiller* filler = s.filler->GetFormFiller(name, false);
    ASSERT_NE(filler, nullptr);
    EXPECT_EQ(filler->CountWindows(), 0);
    EXPECT_FALSE(undo->HasUndoContext(s.doc));
    // The loop stops as soon as the field is closed, so a count of 1 means that the undo that went
    // past the start of the typing also took back the document's step, and took it once.
    EXPECT_EQ(undone, 1);
}

// A new timer id stands for a new wait. A repeated move at the same point has to keep the id, a
// move by a single pixel has to replace it, and leaving the field has to clear it to 0.
TEST(ProgramFormFilling, TheHintWaitRestartsOnlyWhenThePointerMoves)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);
    const QPoint at = s.program.ClientPoint(0, 60, 360);
    ASSERT_TRUE(s.filler->OnMouseMove(s.pageView, name, 0, at));
    CFFL_FormFiller* filler = s.filler->GetFormFiller(name, false);
    ASSERT_NE(filler, nullptr);
    const auto first = filler->GetTimerID();
    EXPECT_NE(first, 0u);
    s.filler->OnMouseMove(s.pageView, name, 0, at);
    EXPECT_EQ(filler->GetTimerID(), first);
    s.filler->OnMouseMove(s.pageView, name, 0, at + QPoint(1, 0));
    EXPECT_NE(filler->GetTimerID(), first);
    EXPECT_NE(filler->GetTimerID(), 0u);
    s.filler->OnMouseLeave(s.pageView, name);
    EXPECT_EQ(filler->GetTimerID(), 0u);
}

TEST(ProgramFormFilling, EditCommandsReachTheFieldButNeverCopyAPassword)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    // Commands are sent to the active view as a menu would send them, so the way from the view to
    // the focused field is tested along with the commands.
    auto command = [&](int id) {
        qx::platform::sendMessage(s.program.ActiveView(), WM_COMMAND, id, 0);
        ProgramFixture::ProcessEvents();
    };
    constexpr int kSelectAll = 57642;
    constexpr int kCopy = 57634;
    constexpr int kCut = 57635;
    // A known text is put on the clipboard so that a copy that did nothing can be told from one
    // that worked.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);
    s.clickInto(name, 30, 360);
    s.type(QStringLiteral("Grace"));
    command(kSelectAll);
    command(kCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Grace"));
    s.clickBeside();

    // The clipboard has to be reset, as it still holds "Grace" from the copy above.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    CBF_Widget* pin = s.widget(10);
    ASSERT_NE(pin, nullptr);
    s.clickInto(pin, 30, 205);
    s.type(QStringLiteral("1234"));
    command(kSelectAll);
    // Copy and cut would also be unavailable with nothing selected. The check on select-all below
    // rules that out, so the refusal comes from the field being a password.
    EXPECT_EQ(s.filler->CanCopy(s.doc, pin), 0);
    EXPECT_EQ(s.filler->CanCut(s.doc, pin), 0);
    EXPECT_EQ(s.filler->CanSelectAll(s.doc, pin), 0);  // all of it is selected
    command(kCopy);
    command(kCut);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    ASSERT_NE(s.edit(pin), nullptr);
    // A refused cut must not remove the text either.
    EXPECT_EQ(s.edit(pin)->GetText(), QStringLiteral("1234"));
}

// A paragraph of many lines in a multiline field and a short value in a single-line one: a
// value typed and committed is stored, taken back by undo and brought again by redo, and the
// field opened again (its first line clicked) holds the stored value and types at its start.
TEST(ProgramFormFilling, ACommittedValueIsWhatTheFieldOpensWithAgain)
{
    // The sentence is 44 characters long, so the loop ends after 69 rounds with 3036 characters.
    // It contains no brackets or backslashes, so it can stand in a PDF string without escaping.
    std::string paragraph;
    while (paragraph.size() < 3000)
        paragraph += "the quick brown fox jumps over the lazy dog ";
    const std::string w = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R ";
    qx::test::FormProgram s;
    // The flag 4096 on "story" is bit 13 of /Ff, which makes a text field multiline. The story is
    // object 4 and the note object 5, the numbers the table below refers to.
    ASSERT_TRUE(s.open(makePdf({
                           "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] "
                           "/DR << /Font << /Helv 6 0 R >> >> >> >>",
                           "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R "
                           "5 0 R] >>",
                           "<< " + w + "/FT /Tx /Ff 4096 /T (story) /V (" + paragraph +
                               ") /Rect [20 250 280 380] /DA (/Helv 10 Tf 0 g) >>",
                           "<< " + w +
                               "/FT /Tx /T (note) /V (Ada) /Rect [20 200 280 220] /DA (/Helv 10 "
                               "Tf 0 g) >>",
                           "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                           "/WinAnsiEncoding >>",
                       }),
        QStringLiteral("committed.pdf")));
    IPDE_Undo* undo = GetUndoInterface(s.program.Host());
    ASSERT_NE(undo, nullptr);
    const QString story = QString::fromStdString(paragraph);
    // In the multiline field a plain End would stop at the end of the clicked line, so Control is
    // added to reach the end of the whole text, and likewise with Home for its start. The
    // single-line field needs no modifier.
    const struct {
        int object;
        float x, y;  // a point of the field's first line
        QString value;
        Qt::KeyboardModifiers to;  // with End: the end of the value
    } fields[] = {
        {4, 40, 372, story, Qt::ControlModifier},
        {5, 40, 210, QStringLiteral("Ada"), Qt::NoModifier},
    };
    for (const auto& f : fields) {
        CBF_Widget* widget = s.widget(f.object);
        ASSERT_NE(widget, nullptr);
        auto edit = [&] {
            auto* text = dynamic_cast<CFFL_TextField*>(s.filler->GetFormFiller(widget, false));
            return text ? text->GetEdit(s.pageView) : nullptr;
        };
        // The start of the value labels the failures, so that a message tells which of the two
        // fields it came from.
        const std::string name = widget->GetValue().left(8).toStdString();
        s.program.Click(s.program.ClientPoint(0, f.x, f.y));
        s.program.Key(Qt::Key_End, f.to);
        s.type(QStringLiteral(" Z"));
        // Tab commits the value and takes the focus away, so the undo below acts on the committed
        // value and not on typing in an open editor.
        s.program.Key(Qt::Key_Tab);
        ProgramFixture::ProcessEvents();
        const QString typed = f.value + QStringLiteral(" Z");
        EXPECT_EQ(widget->GetValue(), typed) << name;
        undo->Undo(s.doc);
        EXPECT_EQ(widget->GetValue(), f.value) << name;
        undo->Redo(s.doc);
        EXPECT_EQ(widget->GetValue(), typed) << name;

        s.program.Click(s.program.ClientPoint(0, f.x, f.y));
        ASSERT_NE(edit(), nullptr) << name;
        // After undo and redo the editor has to open with the value now stored, not with a text
        // left over from the first time it was open.
        EXPECT_EQ(edit()->GetText(), typed) << name;
        s.program.Key(Qt::Key_Home, f.to);
        s.type(QStringLiteral("Q"));
        EXPECT_EQ(edit()->GetText(), QStringLiteral("Q") + typed) << name;
        // This point lies beside and below both fields, which end at x = 280 and reach down to y =
        // 200.
        s.program.Click(s.program.ClientPoint(0, 290, 100));
        ProgramFixture::ProcessEvents();
        EXPECT_EQ(widget->GetValue(), QStringLiteral("Q") + typed) << name;
    }
}

}  // namespace

namespace {

// Dark pixels the page window shows inside a rectangle of the first page (page space).
int shownInk(ProgramFixture& program, float x0, float y0, float x1, float y1)
{
    program.PageWindow()->repaint();
    const QImage shot = program.PageWindow()->grab().toImage();
    // Page coordinates grow upwards and window coordinates downwards, so y1 gives the upper edge
    // of the box and y0 the lower. Cutting the box to the shot keeps the pixel reads inside the
    // image; if nothing remains, the count is 0.
    const QRect box = QRect(program.ClientPoint(0, x0, y1), program.ClientPoint(0, x1, y0))
                          .normalized()
                          .intersected(shot.rect());
    int ink = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
    // inclusive comparison.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

}  // namespace

// Takes a filled field out of the document and checks the places that could still know it: the
// form's controls and fields, the page's annotations, the picture on screen and the reaction to a
// click.
TEST(ProgramFormFilling, ARemovedFieldLeavesNoControlToDrawOrClick)
{
    FormSession s;
    ASSERT_TRUE(s.start());
    CBF_Widget* name = s.widget(4);
    ASSERT_NE(name, nullptr);
    s.clickInto(name, 30, 360);
    s.type(QStringLiteral("Ada"));
    s.clickBeside();
    ASSERT_EQ(name->GetValue(), QStringLiteral("Ada"));
    // The box is the field's rectangle moved in by 2 points on each side. Ink has to be found now,
    // or the zero expected after the removal would prove nothing.
    ASSERT_GT(shownInk(s.program, 22, 342, 218, 378), 0);

    // The field goes as the signature designer takes one off: out of /Fields, its widget
    // annotation deleted from the page.
    auto* form = dynamic_cast<CBF_InterForm*>(s.doc->GetReaderInterForm());
    ASSERT_NE(form, nullptr);
    // The widget's dictionary is fetched while the annotation still exists. From the deletion on,
    // the test works with this object and no longer uses the name pointer.
    const Object widget = qx::pdfcore::objectByNumber(*s.doc->GetPDFDocument(), 4);
    Object fields = qx::pdfcore::catalog(*s.doc->GetPDFDocument()).get("AcroForm").get("Fields");
    // Going from the end means a removal shifts only entries that have already been looked at.
    for (int i = fields.size() - 1; i >= 0; --i)
        if (fields.at(i).objectNumber() == 4)
            fields.removeAt(i);
    IPDE_PEPage* page = s.doc->GetPage(0);
    ASSERT_TRUE(page->DeleteAnnot(name));
    EXPECT_EQ(form->GetInterForm()->controlByWidget(widget), nullptr);
    EXPECT_EQ(form->GetInterForm()->fieldByFullName(QStringLiteral("name")), nullptr);
    EXPECT_NE(form->GetInterForm()->fieldByFullName(QStringLiteral("city")), nullptr);

    // Resetting the form rebuilds every field's look; the removed one does not come back.
    Object reset = Object::newDictionary(*s.doc->GetPDFDocument());
    // A ResetForm action without a /Fields entry applies to every field of the form, so the
    // removed one would be rebuilt too if the form still knew it.
    reset.set("S", Object::name("ResetForm"));
    form->ResetFields(reset);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(page->FindAnnotByDict(widget), nullptr);
    // The page's own array is searched as well, since the reset could have written the widget back
    // there without an annotation being created for it.
    const Object annots = page->GetPDFPage()->dictionary().get("Annots");
    for (int i = 0; i < annots.size(); ++i)
        EXPECT_NE(annots.at(i).objectNumber(), 4);
    EXPECT_EQ(shownInk(s.program, 22, 342, 218, 378), 0);
    // A click where it was opens nothing.
    s.program.Click(s.program.ClientPoint(0, 30, 360));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(s.doc->GetFocusAnnot(), nullptr);
    // A widget put back on its page (as undo does) is taken in again.
    page->AddAnnotDict(widget, -1);
    // Only the annotation was put back, not the entry in /Fields, and the form is still expected
    // to find a control for the widget.
    EXPECT_NE(form->GetInterForm()->controlByWidget(widget), nullptr);
}
