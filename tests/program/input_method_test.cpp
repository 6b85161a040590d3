// The page window's link to the input methods, with an editor registered as its handler.
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/input_method.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLocale>

namespace {

using qx::test::ProgramFixture;

// Stands in for a text editor: it records what the input method hands over and answers the font
// and caret queries with fixed values, 17 points and (40, 70), that the test can look for.
class Editor : public IPDE_InputMethodHandler {
public:
    void OnInputLanguageChange(std::uint8_t charset, unsigned codePage) override
    {
        languages.push_back({charset, codePage});
    }
    void OnResultString(const char16_t* text, int length) override
    {
        results.push_back(QString::fromUtf16(text, length));
    }
    void GetCompositionFont(QFont* out) override { *out = QFont(QStringLiteral("Serif"), 17); }
    void GetCaretPosition(QPoint* out) override { *out = QPoint(40, 70); }

    std::vector<std::pair<int, unsigned>> languages;
    QStringList results;
};

// Counts the key presses that reach a window.
class KeyCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++presses;
        // Returning false lets the event go on to the window, so the filter counts without
        // changing what happens.
        return false;
    }
    int presses = 0;
};

TEST(ProgramInputMethod, CommittedTextReachesTheEditorOnceAndLanguagesSetTheCodePage)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    CPE_Preview* window = program.PageWindow();
    ASSERT_NE(window, nullptr);
    IPDE_InputMethod* method = window->GetInputMethod();
    ASSERT_NE(method, nullptr);
    IPDE_PageView* pv = window->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    EXPECT_EQ(pv->GetInputMethod(), method);
    // The host's active method follows the focus, so the events have to run before it is asked
    // for.
    window->setFocus();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(program.Host()->GetActiveInputMethod(), method);

    Editor editor;
    // The widget's attribute follows the handler: off without one, on after SetHandler, off again
    // after ClearHandler.
    EXPECT_FALSE(window->testAttribute(Qt::WA_InputMethodEnabled));
    method->SetHandler(&editor);
    EXPECT_TRUE(window->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(
        static_cast<QWidget*>(window)->inputMethodQuery(Qt::ImCursorRectangle).toRect().topLeft(),
        QPoint(40, 70));
    EXPECT_EQ(
        static_cast<QWidget*>(window)->inputMethodQuery(Qt::ImFont).value<QFont>().pointSize(), 17);

    KeyCounter keys;
    window->installEventFilter(&keys);
    // Two commits are sent, the second one empty. The single recorded result shows that an empty
    // commit is not passed on, and the key count of 0 that the text does not also arrive as key
    // presses.
    for (const QString& commit : {QStringLiteral("日本語"), QString()}) {
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(window, &event);
    }
    ProgramFixture::ProcessEvents();
    window->removeEventFilter(&keys);
    EXPECT_EQ(editor.results, QStringList {QStringLiteral("日本語")});
    EXPECT_EQ(editor.results.value(0).size(), 3);
    EXPECT_EQ(keys.presses, 0);

    // The code page is static, shared by all input method objects, so the old value is kept here
    // and put back at the end.
    const unsigned before = CPDE_InputMethod::InputCodePage();
    auto* object = static_cast<CPDE_InputMethod*>(method);
    object->OnInputLanguageChange(QLocale(QLocale::Chinese, QLocale::China));
    ASSERT_EQ(editor.languages.size(), 1u);
    EXPECT_EQ(editor.languages[0], (std::pair<int, unsigned> {134, 936}));
    Editor later;
    {
        // No language change is sent to this new object, yet activating it reports the same pair
        // to its handler. The handler is declared outside the block so that it outlives the object
        // pointing to it.
        CPDE_InputMethod fresh(nullptr);
        fresh.SetHandler(&later);
        fresh.Activate();
    }
    ASSERT_EQ(later.languages.size(), 1u);
    EXPECT_EQ(later.languages[0], (std::pair<int, unsigned> {134, 936}));

    method->ClearHandler();
    EXPECT_FALSE(window->testAttribute(Qt::WA_InputMethodEnabled));
    CPDE_InputMethod::SetInputCodePage(before);
}

}  // namespace
