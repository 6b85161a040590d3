// Typing a letter outside ASCII into a form's text field as the window system delivers it: a key
// whose code Qt does not know (or has none for it) carrying the letter as its text, the key of the
// letter itself, or the letter committed by an input method. Each way the letter is in the field
// after Ctrl+S, among the ASCII letters typed around it.
#include "journey.h"
#include "pdf_objects.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <ostream>
#include <string>
#include <vector>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// A 300 x 400 page with the text field "City" at [20 340 220 380].
QByteArray cityFieldPdf()
{
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 5 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /P 3 0 R /F 4 /FT /Tx /T (City) /Rect [20 340 220 380] "
        "/DA (/Helv 14 Tf 0 g) /MK << /BC [0 0 1] >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    return qx::test::pdfFromObjects(objects);
}

QString fieldValue(const QString& path)
{
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.ok())
        return {};
    return qx::pdfcore::pageDictionary(opened.document, 0).get("Annots").at(0).get("V").toText();
}

// How the window system hands over the letter.
enum class Delivery {
    UnknownKey,    // Qt::Key_unknown with the letter as text (a key remapped for the letter)
    NoKey,         // key code 0 with the letter as text
    LetterKey,     // the letter's own Qt key with its text
    InputMethod,   // an input method's commit string
    PreeditFirst,  // an input method that composes first, then commits
};

void deliver(Journey& person, Delivery how, int key, const QString& letter)
{
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr);
    switch (how) {
    case Delivery::UnknownKey:
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, letter, Qt::NoModifier);
        break;
    case Delivery::NoKey:
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(0), letter, Qt::NoModifier);
        break;
    case Delivery::LetterKey:
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key(key), letter, Qt::NoModifier);
        break;
    case Delivery::PreeditFirst: {
        QObject* focus = QGuiApplication::focusObject();
        ASSERT_NE(focus, nullptr);
        QInputMethodEvent composing(letter, {});
        QCoreApplication::sendEvent(focus, &composing);
        [[fallthrough]];
    }
    case Delivery::InputMethod: {
        QObject* focus = QGuiApplication::focusObject();
        ASSERT_NE(focus, nullptr);
        QInputMethodEvent commit;
        commit.setCommitString(letter);
        QCoreApplication::sendEvent(focus, &commit);
        break;
    }
    }
    ProgramFixture::ProcessEvents();
    (void)person;
}

struct Case {
    const char* name;
    Delivery how;
    int key;
    const char* letter;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"UnknownKey", Delivery::UnknownKey, 0, "ü"},
    {"NoKeyCode", Delivery::NoKey, 0, "ü"},
    {"TheLettersKey", Delivery::LetterKey, Qt::Key_Udiaeresis, "ü"},
    {"TheCapitalLettersKey", Delivery::LetterKey, Qt::Key_Udiaeresis, "Ü"},
    {"ALetterBeyondLatin1", Delivery::UnknownKey, 0, "ő"},
    {"InputMethod", Delivery::InputMethod, 0, "ü"},
    {"InputMethodComposingFirst", Delivery::PreeditFirst, 0, "é"},
};

class KeyTextJourney : public ::testing::TestWithParam<Case> {
protected:
    ProgramFixture program;
    Journey person {program};
};

TEST_P(KeyTextJourney, TheLetterReachesTheTextFieldAndIsSaved)
{
    const Case& c = GetParam();
    const QString path = person.WriteFile(QStringLiteral("city.pdf"), cityFieldPdf());
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.ClickPage(0, 120, 360));
    person.Settle();
    const QString letter = QString::fromUtf8(c.letter);
    person.Type(QStringLiteral("Z"));
    deliver(person, c.how, c.key, letter);
    person.Type(QStringLiteral("rich"));
    // A click beside the field ends the typing; Ctrl+S saves.
    ASSERT_TRUE(person.ClickPage(0, 120, 300));
    person.Settle();
    person.Key(Qt::Key_S, Qt::ControlModifier);
    const QString want = QStringLiteral("Z") + letter + QStringLiteral("rich");
    EXPECT_TRUE(person.WaitUntil([&] { return fieldValue(path) == want; }))
        << fieldValue(path).toStdString();
    // Other programs read it too.
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    text.waitForFinished(60000);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(want));
}

INSTANTIATE_TEST_SUITE_P(Deliveries, KeyTextJourney, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
