// Choosing in a form as a person does, on a form that pikepdf writes (choice_form.py): a click
// in a combo box's open list that lies over a text field or a comment picks the item and leaves
// them alone; a click beside an open list only closes it; a click on a hover hint goes to what
// lies beneath; typed letters choose the first item with
// that beginning in Latin, Cyrillic and Arabic and keep the choice when none has it; check boxes
// and radio buttons answer Space, not letters; a list box saved with its last item chosen shows
// that item in other readers without an empty row. The saved files hold the export values.
#include "form_files.h"
#include "interop.h"
#include "journey.h"

#include "annot/note/popup_frame.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QProcess>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::Journey;
using qx::test::ProgramFixture;

// The field dictionary of the saved or open document by its name.
Object fieldNamed(const Document& doc, const QString& name)
{
    const Object fields = qx::pdfcore::catalog(doc).get("AcroForm").get("Fields");
    for (int i = 0; fields.isArray() && i < fields.size(); ++i)
        if (fields.at(i).get("T").toText() == name)
            return fields.at(i);
    return {};
}

// Pixels of the page picture inside the page rectangle (72 dpi, page 400 high) that are the
// list's selection blue: blue clearly above red and green.
int selectionBlueIn(const QImage& image, float x0, float y0, float x1, float y1)
{
    int n = 0;
    for (int y = int(400 - y1); y < int(400 - y0); ++y)
        for (int x = int(x0); x < int(x1); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QRgb c = image.pixel(x, y);
            n += qBlue(c) > 80 && qBlue(c) > qRed(c) + 50 && qBlue(c) > qGreen(c) + 30;
        }
    return n;
}

class ChoiceFormJourney : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = person.WriteFile(QStringLiteral("choice.pdf"), {});
        const int made = QProcess::execute(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(QX_JOURNEY_DIR "/choice_form.py"), path});
        if (made != 0)
            GTEST_SKIP() << "pikepdf could not write the form";
        ASSERT_TRUE(person.Start({path}));
        ASSERT_TRUE(person.Click(QStringLiteral("Actual Size")));
        person.Settle();
    }
    IPDE_PEDocument* Active() const
    {
        return program.Host() ? program.Host()->GetActiveDocument() : nullptr;
    }
    QString Value(const QString& name) const
    {
        const Object v = fieldNamed(*Active()->GetPDFDocument(), name).get("V");
        return v.isName() ? QString::fromStdString(v.toName()) : v.toText();
    }
    // Ctrl+S, then the saved file checked and opened.
    qx::pdfcore::OpenResult SaveAndRead()
    {
        person.Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(person.WaitUntil([&] { return !Active()->IsModified(); }));
        qx::test::ExpectSoundFile(path);
        return Document::open(path);
    }
    // The combo box's button, and a point of its second item (Deutschland), which the open
    // list shows over the text field "city".
    void OpenCountries() { ASSERT_TRUE(person.ClickPage(0, 192, 360)); }
    static constexpr float kDeutschlandY = 339;

    ProgramFixture program;
    Journey person {program};
    QString path;
};

TEST_F(ChoiceFormJourney, AClickInTheOpenListOverAFieldPicksTheItemAndABesideClickOnlyCloses)
{
    OpenCountries();
    ASSERT_TRUE(person.ClickPage(0, 60, kDeutschlandY));
    ASSERT_TRUE(person.ClickPage(0, 260, 100));
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("country")), QStringLiteral("de"));
    EXPECT_EQ(Value(QStringLiteral("city")), QString());

    // Open again: a press on the check box beside the list closes the list and ticks nothing.
    OpenCountries();
    ASSERT_TRUE(person.ClickPage(0, 27, 217));
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("agree")), QStringLiteral("Off"));
    EXPECT_EQ(Value(QStringLiteral("country")), QStringLiteral("de"));
    // The next click is the check box's.
    ASSERT_TRUE(person.ClickPage(0, 27, 217));
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("agree")), QStringLiteral("Yes"));

    qx::pdfcore::OpenResult saved = SaveAndRead();
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(fieldNamed(saved.document, QStringLiteral("country")).get("V").toText(),
        QStringLiteral("de"));
}

// The comments under the open list (a square's top edge in Dänemark's row, a note's icon in France's)
// are not hit while the list is open: the list's items are picked. A left or right click on a
// comment beside the open list only closes the list: nothing is selected and no menu shows; the
// next click is the comment's.
TEST_F(ChoiceFormJourney, AnOpenListOwnsTheClicksOverCommentsAndAClickBesideItOnlyCloses)
{
    const struct {
        float x, y;
        const char* value;
    } picks[] = {{150, 322, "dk"}, {46, 304, "fr"}};
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.value);
        OpenCountries();
        ASSERT_TRUE(person.ClickPage(0, pick.x, pick.y));
        ASSERT_TRUE(person.ClickPage(0, 260, 100));
        person.Settle();
        EXPECT_EQ(Value(QStringLiteral("country")), QString::fromLatin1(pick.value));
        EXPECT_EQ(Active()->CountSelectedAnnots(), 0);
    }
    bool menu = false;
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "left" : "right");
        menu = false;
        person.WhenMenuShown([&](QMenu*) {
            menu = true;
            person.Key(Qt::Key_Escape);
        });
        OpenCountries();
        ASSERT_TRUE(person.ClickPage(0, 236, 214, button));
        person.Settle();
        EXPECT_FALSE(menu);
        EXPECT_EQ(Active()->CountSelectedAnnots(), 0);
        // The list is closed: its item over the note is not picked, the note is.
        ASSERT_TRUE(person.ClickPage(0, 46, 304));
        person.Settle();
        EXPECT_EQ(Active()->CountSelectedAnnots(), 1);
        EXPECT_EQ(Value(QStringLiteral("country")), QStringLiteral("fr"));
        ASSERT_TRUE(person.ClickPage(0, 260, 100));
    }
    // The square under the list is hit where the list was.
    ASSERT_TRUE(person.ClickPage(0, 150, 322));
    person.Settle();
    EXPECT_EQ(Active()->CountSelectedAnnots(), 1);
    ASSERT_TRUE(person.ClickPage(0, 260, 100));
    // A double click on the note beside the open list: its first click only closes the list,
    // its second is a single click, which selects the note and opens no pop-up.
    OpenCountries();
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, 236, 214)));
    person.Settle();
    EXPECT_EQ(Active()->CountSelectedAnnots(), 1);
    int notesShown = 0;
    for (QWidget* w : person.PageWindow()->findChildren<QWidget*>())
        notesShown += w->isVisible() && dynamic_cast<CPopup_Note_Frame*>(w) != nullptr;
    EXPECT_EQ(notesShown, 0);
    // Away from the list a double click opens it.
    ASSERT_TRUE(person.ClickPage(0, 260, 100));
    ASSERT_TRUE(person.DoubleClickAt(person.PageWindow(), program.ClientPoint(0, 236, 214)));
    person.Settle();
    for (QWidget* w : person.PageWindow()->findChildren<QWidget*>())
        notesShown += w->isVisible() && dynamic_cast<CPopup_Note_Frame*>(w) != nullptr;
    EXPECT_EQ(notesShown, 1);
}

// A comment's hover hint is a tooltip: a click on it hides it and goes once to what lies
// beneath, here the check box "copy", which is ticked.
TEST_F(ChoiceFormJourney, AClickOnACommentsHintGoesOnceToTheCheckBoxBeneath)
{
    QWidget* page = person.PageWindow();
    ASSERT_TRUE(person.HoverAt(page, program.ClientPoint(0, 236, 214) + QPoint(1, 0)));
    ASSERT_TRUE(person.HoverAt(page, program.ClientPoint(0, 236, 214)));
    ASSERT_TRUE(person.WaitUntil([&] { return person.IsShown(QStringLiteral("Hint")); }));
    const qx::test::OnScreen hint = person.Find(QStringLiteral("Hint"));
    ASSERT_TRUE(hint);
    const QPoint beneath = page->mapFromGlobal(hint.widget->mapToGlobal(hint.Centre()));
    const QRect box(program.ClientPoint(0, 222, 196), program.ClientPoint(0, 292, 120));
    ASSERT_TRUE(box.contains(beneath)) << "the hint does not lie over the check box";
    ASSERT_TRUE(person.ClickOn(hint));
    person.Settle();
    EXPECT_FALSE(person.IsShown(QStringLiteral("Hint")));
    EXPECT_EQ(Value(QStringLiteral("copy")), QStringLiteral("Yes"));
    EXPECT_EQ(Active()->CountSelectedAnnots(), 0);
    qx::pdfcore::OpenResult saved = SaveAndRead();
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(fieldNamed(saved.document, QStringLiteral("copy")).get("V").toName(), "Yes");
}

// Letters typed into the closed combo box: the first item starting with what was typed, the
// choice kept when nothing starts so; Tab commits what the box shows, as its export value.
TEST_F(ChoiceFormJourney, TypedLettersChooseTheFirstItemWithThatBeginningAndTabCommitsIt)
{
    const struct {
        const char* typed;
        const char* value;
    } cases[] = {{"dz", "de"}, {"dä", "dk"}, {"р", "ru"}, {"م", "eg"}, {"q", "eg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The list opened and closed again: the box has the focus.
        OpenCountries();
        OpenCountries();
        person.Type(QString::fromUtf8(c.typed));
        person.Key(Qt::Key_Tab);
        person.Settle();
        EXPECT_EQ(Value(QStringLiteral("country")), QString::fromUtf8(c.value));
        ASSERT_TRUE(person.ClickPage(0, 260, 100));
    }
    qx::pdfcore::OpenResult saved = SaveAndRead();
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(fieldNamed(saved.document, QStringLiteral("country")).get("V").toText(),
        QStringLiteral("eg"));
}

TEST_F(ChoiceFormJourney, CheckBoxesAndRadioButtonsAnswerSpaceNotLetters)
{
    // A click ticks the box; letters on the focused box leave it ticked, Enter clears it and
    // Space ticks it again.
    ASSERT_TRUE(person.ClickPage(0, 27, 217));
    person.Settle();
    ASSERT_EQ(Value(QStringLiteral("agree")), QStringLiteral("Yes"));
    person.Type(QStringLiteral("xa"));
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("agree")), QStringLiteral("Yes"));
    person.Key(Qt::Key_Return);
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("agree")), QStringLiteral("Off"));
    person.Key(Qt::Key_Space);
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("agree")), QStringLiteral("Yes"));
    // Tab goes on to the first radio button: a letter does not pick it, Space does.
    person.Key(Qt::Key_Tab);
    person.Type(QStringLiteral("s"));
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("size")), QStringLiteral("Off"));
    person.Key(Qt::Key_Space);
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("size")), QStringLiteral("S"));
}

// The list box with its last item chosen by keys (a letter no item starts with changes nothing),
// saved: the other readers show the chosen item at the box's foot, no empty row under it.
TEST_F(ChoiceFormJourney, AListSavedWithItsLastItemShowsItWithoutAnEmptyRow)
{
    ASSERT_TRUE(person.ClickPage(0, 60, 265));
    person.Key(Qt::Key_End);
    person.Type(QStringLiteral("q"));
    ASSERT_TRUE(person.ClickPage(0, 260, 100));
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("tree")), QString::fromUtf8("Ёлка"));
    qx::pdfcore::OpenResult saved = SaveAndRead();
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(fieldNamed(saved.document, QStringLiteral("tree")).get("V").toText(),
        QString::fromUtf8("Ёлка"));
    for (const char* tool : {"pdftoppm", "mutool"}) {
        SCOPED_TRACE(tool);
        QString error;
        const QImage image =
            qx::test::renderWithOther(QString::fromLatin1(tool), path, 0, 72, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        // The box's foot, just above its border, is the chosen item's.
        EXPECT_GT(selectionBlueIn(image, 24, 252.5f, 196, 254.5f), 200);
        // And the item above it is shown too.
        EXPECT_EQ(selectionBlueIn(image, 24, 270, 196, 284), 0);
    }
}

// A right click in a text field shows its edit commands by their names; each is a command:
// Select All chosen there selects what was typed, so that the next letters replace it.
TEST_F(ChoiceFormJourney, AFieldsContextMenuNamesItsCommands)
{
    ASSERT_TRUE(person.ClickPage(0, 60, 336));
    person.Type(QStringLiteral("Ada"));
    QStringList labels;
    bool chosen = false;
    person.WhenMenuShown([&](QMenu* menu) {
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                labels << action->text();
        chosen = person.ClickOn(person.FindIn(menu, QStringLiteral("Select All")));
    });
    ASSERT_TRUE(person.ClickPage(0, 60, 336, Qt::RightButton));
    person.Settle();
    ASSERT_FALSE(labels.isEmpty()) << "no context menu";
    for (const QString& label : labels) {
        EXPECT_FALSE(label.trimmed().isEmpty()) << labels.join(u'|').toStdString();
        EXPECT_FALSE(label.contains(QLatin1String("::"))) << label.toStdString();
    }
    for (const char* name : {"Cut", "Copy", "Paste", "Delete", "Select All"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(name), Qt::CaseInsensitive) ||
            std::any_of(labels.begin(), labels.end(),
                [&](const QString& l) { return Journey::Plain(l) == QLatin1String(name); }))
            << name << " in " << labels.join(u'|').toStdString();
    ASSERT_TRUE(chosen);
    person.Type(QStringLiteral("Bo"));
    ASSERT_TRUE(person.ClickPage(0, 260, 100));
    person.Settle();
    EXPECT_EQ(Value(QStringLiteral("city")), QStringLiteral("Bo"));
}

}  // namespace
