// A comment's hover hint as a person meets it: resting the pointer on a note's icon shows the
// author and the text; the hint goes once the pointer has left it and the icon, on a click
// elsewhere and when the next page is shown.
#include "journey.h"

#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::Journey;
using qx::test::ProgramFixture;

const QString kText = QStringLiteral("Hello from the note");

Object noteNumbers(const Document& doc, std::initializer_list<double> values)
{
    Object a = Object::newArray(doc);
    for (double v : values)
        a.append(Object::real(v));
    return a;
}

// Two pages; the first has a note by "Ann" at (200, 345), clear of the page's text.
QByteArray notePdf()
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(2));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annot = Object::newDictionary(doc);
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("Text"));
    annot.set("Rect", noteNumbers(doc, {200, 345, 224, 369}));
    annot.set("Name", Object::name("Comment"));
    annot.set("C", noteNumbers(doc, {1, 1, 0}));
    annot.set("T", Object::textString(QStringLiteral("Ann")));
    annot.set("Contents", Object::textString(kText));
    Object annots = Object::newArray(doc);
    annots.append(Object::addIndirect(doc, annot));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    return qx::pdfcore::saveToMemory(doc);
}

class PopupJourney : public ::testing::Test {
protected:
    QPoint At(float x, float y) const { return program.ClientPoint(0, x, y); }
    bool HintShown() { return person.IsShown(QStringLiteral("Ann\n") + kText); }
    // Rests the pointer on the note's icon until its hint shows.
    bool Rest()
    {
        if (program.PageIndex() != 0) {
            person.Key(Qt::Key_Home);
            person.Settle();
        }
        person.HoverAt(person.PageWindow(), At(204, 364));
        person.HoverAt(person.PageWindow(), At(203, 366));
        return person.WaitUntil([this] { return HintShown(); }, 5000);
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(PopupJourney, TheHintGoesWhenThePointerLeavesOnAClickAndOnTheNextPage)
{
    ASSERT_TRUE(person.Start({person.WriteFile(QStringLiteral("note.pdf"), notePdf())}));
    person.Settle();
    const struct {
        const char* name;
        std::function<void()> end;
    } ends[] = {
        {"the pointer leaves", [&] { person.HoverAt(person.PageWindow(), At(100, 380)); }},
        {"a click elsewhere", [&] { person.ClickPage(0, 100, 380); }},
        {"the next page", [&] { person.Key(Qt::Key_PageDown, Qt::ControlModifier); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(Rest());
        e.end();
        EXPECT_TRUE(person.WaitUntil([this] { return !HintShown(); }, 3000));
        person.Settle();
        EXPECT_FALSE(HintShown());
    }
}

}  // namespace
