// Spell checking and input methods of the edits open on a page, in the running program: a form
// text field gets the spell checker unless its flags forbid it, misspelled words are found with
// the system's English dictionary, the setting turns checking off, and committed input-method
// text goes into the field until the field refuses a character.
#include "form_session.h"

#include "../forms/pdf_objects.h"

#include "annot/annot_module.h"
#include "annot/edit_input.h"
#include "annot/spell_check.h"
#include "forms/text_field.h"
#include "host/input_method.h"
#include "host/registry_manager.h"
#include "widgets/edit.h"
#include "widgets/edit_ctrl.h"
#include "widgets/spell_check.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QInputMethodEvent>

#include <algorithm>
#include <cmath>

namespace {

using qx::forms::test::makePdf;
using qx::test::ProgramFixture;

// "note" checked; "code" a comb of four cells with DoNotSpellCheck.
QByteArray spellPdf()
{
    const std::string w = "/Type /Annot /Subtype /Widget /P 3 0 R /F 4 ";
    // Objects are numbered from 1 in list order, so "note" is object 4 and "code" object 5; the
    // references and the openEdit() calls depend on that order. The /Ff value is 4194304 +
    // 16777216, DoNotSpellCheck and Comb.
    return makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 6 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R 5 0 R] >>",
        "<< " + w + "/FT /Tx /T (note) /V () /Rect [20 340 280 380] /DA (/Helv 14 Tf 0 g) >>",
        "<< " + w +
            "/FT /Tx /T (code) /Ff 20971520 /MaxLen 4 /V () /Rect [20 290 220 320] /DA (/Helv 14 "
            "Tf 0 g) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

struct SpellSession : qx::test::FormProgram {
    bool start() { return open(spellPdf(), QStringLiteral("spell.pdf")); }

    // Clicks the page at a point in page units, which has to lie inside the widget's /Rect, then
    // asks the form filler for the edit. Null when the widget is unknown, is not a text field or
    // has no edit on this page view. For example, (30, 360) lies in the "note" rectangle 20 340
    // 280 380.
    CPWL_Edit* openEdit(int objectNumber, float x, float y)
    {
        CBF_Widget* w = widget(objectNumber);
        if (!w)
            return nullptr;
        program.Click(program.ClientPoint(0, x, y));
        auto* text = dynamic_cast<CFFL_TextField*>(filler->GetFormFiller(w, false));
        return text ? text->GetEdit(pageView) : nullptr;
    }

    IReader_RegistryManager* registry() { return program.Host()->GetRegistryManager(); }
};

bool hasEnglishDictionary()
{
    return QFileInfo::exists(QStringLiteral("/usr/share/hunspell/en_US.dic"));
}

TEST(ProgramSpellCheck, TextFieldsGetTheCheckerUnlessTheirFlagsForbidIt)
{
    if (!hasEnglishDictionary())
        GTEST_SKIP() << "hunspell-en-us is not installed";
    SpellSession s;
    ASSERT_TRUE(s.start());
    ASSERT_NE(s.registry(), nullptr);
    // Written before the field is opened, so the test does not depend on the setting's earlier
    // value.
    s.registry()->WriteProfileInt(QStringLiteral("SpellCheck"), QStringLiteral("Enabled"), 1);

    CPWL_Edit* note = s.openEdit(4, 30, 360);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->HasFlag(PES_SPELLCHECK));
    IPWL_SpellCheck* checker = note->GetCreationParam().pSpellCheck;
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(dynamic_cast<CPDE_AnnotSpellCheck*>(checker)->GetLanguageName(),
        QStringLiteral("FormFiller"));
    s.type(QStringLiteral("teh cat"));
    ASSERT_EQ(note->GetText(), QStringLiteral("teh cat"));

    // The first question loads the dictionaries and counts the word correct.
    checker->CheckWord("teh");
    // Zero means misspelled and any other value means correct.
    EXPECT_EQ(checker->CheckWord("teh"), 0);
    EXPECT_NE(checker->CheckWord("the"), 0);
    std::vector<QByteArray> suggestions;
    checker->SuggestWords("teh", suggestions);
    EXPECT_NE(
        std::find(suggestions.begin(), suggestions.end(), QByteArray("the")), suggestions.end());
    const std::vector<CFVT_WordRange> wrong =
        FindMisspelledWords(note->GetEditEngine(), checker, nullptr);
    ASSERT_EQ(wrong.size(), 1u) << "\"cat\" is right";
    EXPECT_EQ(wrong[0].BeginPos.nWordIndex, 0) << "the first word";

    // Turned off, no word is ever wrong and nothing is marked.
    s.registry()->WriteProfileInt(QStringLiteral("SpellCheck"), QStringLiteral("Enabled"), 0);
    // The same checker object now answers differently without the field being reopened, so the
    // setting is consulted when the question is asked.
    EXPECT_NE(checker->CheckWord("teh"), 0);
    EXPECT_TRUE(FindMisspelledWords(note->GetEditEngine(), checker, nullptr).empty());
    // Checking goes back on before the second field opens; otherwise a missing checker there might
    // be due to the setting and not to the field's flags.
    s.registry()->WriteProfileInt(QStringLiteral("SpellCheck"), QStringLiteral("Enabled"), 1);

    // This point lies outside both fields, so the click leaves "note" before "code" is opened.
    s.program.Click(s.program.ClientPoint(0, 260, 200));
    CPWL_Edit* code = s.openEdit(5, 30, 305);
    ASSERT_NE(code, nullptr);
    EXPECT_FALSE(code->HasFlag(PES_SPELLCHECK));
    EXPECT_EQ(code->GetCreationParam().pSpellCheck, nullptr);
}

TEST(ProgramSpellCheck, CommittedInputMethodTextStopsAtTheFirstRefusedCharacter)
{
    SpellSession s;
    ASSERT_TRUE(s.start());
    CPE_Preview* window = s.program.PageWindow();
    // Looks the handler up afresh at each call, because opening another field changes the edit
    // behind it. Null when the input method or its handler is of another type.
    auto handlerOf = [&] {
        auto* method = dynamic_cast<CPDE_InputMethod*>(window->GetInputMethod());
        return method ? dynamic_cast<CPDE_AnnotEditInputMethod*>(method->GetHandler()) : nullptr;
    };

    // The composition window takes the caret's font at the view's scale, at the caret.
    CPWL_Edit* note = s.openEdit(4, 30, 360);
    ASSERT_NE(note, nullptr);
    ASSERT_NE(handlerOf(), nullptr);
    EXPECT_EQ(handlerOf()->GetEdit(), note);
    // The query goes through QWidget, where it is public.
    const QFont font = static_cast<QWidget*>(window)->inputMethodQuery(Qt::ImFont).value<QFont>();
    EXPECT_EQ(font.family(), QStringLiteral("Helvetica"));
    // 14 is the size in the field's /DA. The matrix entry d can be negative because page and
    // window y run in opposite directions, so its absolute value is the scale: with d = -1.5 the
    // size is 21 pixels.
    EXPECT_EQ(font.pixelSize(), int(14 * std::fabs(note->GetWindowMatrix().d)));
    std::int32_t x = 0;
    std::int32_t y = 0;
    note->GetCaretPoint(x, y);
    EXPECT_EQ(
        static_cast<QWidget*>(window)->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(),
        QPoint(x, y));

    s.program.Click(s.program.ClientPoint(0, 260, 200));
    CPWL_Edit* code = s.openEdit(5, 30, 305);
    ASSERT_NE(code, nullptr);
    ASSERT_NE(handlerOf(), nullptr);
    EXPECT_EQ(handlerOf()->GetEdit(), code);
    QInputMethodEvent event;
    // Six characters are committed in one event to a field with /MaxLen 4: "1234" goes in, "5" is
    // refused, and nothing after it may be added.
    event.setCommitString(QStringLiteral("123456"));
    QApplication::sendEvent(window, &event);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(code->GetText(), QStringLiteral("1234"));
}

}  // namespace
