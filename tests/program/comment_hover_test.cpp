// The hover hint of a comment in the running program: resting the pointer on a note's icon shows
// the hint; it goes once the pointer has left the hint and the icon, on a click elsewhere and when
// another page is shown.
#include "comment_thread.h"
#include "program_fixture.h"

#include "annot/note/popup_hint.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "view/page_wnd.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::numbers;
using qx::test::ProgramFixture;

// Two pages; the first has a note by "Ann" saying "Hello from the note" at (200, 345).
QString noteFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(2));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annot = Object::newDictionary(doc);
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("Text"));
    annot.set("Rect", numbers(doc, {200, 345, 224, 369}));
    annot.set("Name", Object::name("Comment"));
    annot.set("C", numbers(doc, {1, 1, 0}));
    annot.set("T", Object::textString(QStringLiteral("Ann")));
    annot.set("Contents", Object::textString(QStringLiteral("Hello from the note")));
    Object annots = Object::newArray(doc);
    annots.append(Object::addIndirect(doc, annot));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/note.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

CPopup_Hint_Wnd* shownHint(ProgramFixture& program)
{
    QWidget* page = program.PageWindow();
    for (QWidget* w : page ? page->findChildren<QWidget*>() : QList<QWidget*>())
        if (auto* hint = dynamic_cast<CPopup_Hint_Wnd*>(w); hint && hint->isVisible())
            return hint;
    return nullptr;
}

TEST(ProgramCommentHover, TheHintGoesWhenThePointerLeavesOnAClickElsewhereAndOnAnotherPage)
{
    ProgramFixture program;
    ASSERT_TRUE(program.Start());
    const QString path = noteFile(program);
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());

    const QPoint icon = program.ClientPoint(0, 203, 366);
    const QPoint away = program.ClientPoint(0, 100, 380);
    const struct {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"the pointer leaves", [&] { program.MoveMouse(away); }},
        {"the pointer leaves past the hint",
            [&] {
                program.MoveMouse(icon + QPoint(4, 30));
                program.MoveMouse(away);
            }},
        {"a click elsewhere", [&] { program.Click(away); }},
        {"another page", [&] { program.Key(Qt::Key_PageDown, Qt::ControlModifier); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (program.PageIndex() != 0) {
            program.Key(Qt::Key_Home);
            ASSERT_TRUE(ProgramFixture::WaitFor([&] { return program.PageIndex() == 0; }));
            ASSERT_TRUE(program.WaitForRendering());
        }
        program.MoveMouse(icon + QPoint(1, 0));
        program.MoveMouse(icon);
        ASSERT_TRUE(ProgramFixture::WaitFor([&] { return shownHint(program) != nullptr; }));
        c.end();
        EXPECT_TRUE(ProgramFixture::WaitFor([&] { return shownHint(program) == nullptr; }, 3000));
        // Resting elsewhere brings no hint back.
        ProgramFixture::ProcessEvents();
        EXPECT_EQ(shownHint(program), nullptr);
    }
}

}  // namespace
