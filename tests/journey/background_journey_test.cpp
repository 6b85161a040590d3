// Backgrounds as a person adds them: on a ten-page file, Background > Add..., From color yellow at
// 50 % opacity tints every page under its text at once; Edit > Undo takes it away; a logo file
// at half the page's size turned by 45 degrees sits centred on every page; saved, reopened,
// Background > Update... shows it again.
#include "interop.h"
#include "journey.h"

#include "editing/cmdlg_color_panel.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pagedesign/pd_element.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

using qx::test::Journey;
using qx::test::ProgramFixture;

// The name of the Edit head on the ribbon: its caption, a line break and its tip text. It is
// compared with what the program shows, so it follows the program's own spelling.
const QString kEditRowHead = QStringLiteral("Edit\nClick to show the Editting buttons");

// Holds the running program and the person who uses it, with helpers for the steps the test
// repeats. Handlers and timers are set up before the click that opens a window, since the click
// may not return until that window is closed.
class BackgroundJourney : public ::testing::Test {
protected:
    // If Watermark is visible the Edit row is already open and its head is not clicked again. This
    // lets the test call the helper both at the start and after the second file is opened.
    void ShowEditRow()
    {
        if (!person.IsShown(QStringLiteral("Watermark"))) {
            ASSERT_TRUE(person.Click(kEditRowHead));
        }
        ASSERT_TRUE(
            person.WaitUntil([this] { return person.IsShown(QStringLiteral("Background")); }));
    }
    // Chooses the entry of the button's menu; the dialog it opens is acted on by `inDialog`.
    void ChooseFromButton(const QString& entry, std::function<void(QWidget*)> inDialog)
    {
        bool shown = false;
        bool dialog = false;
        // The dialog, by its title, once it is on screen (the search's progress window may
        // show before it).
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, qApp, [&, poll, inDialog] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->isModal() &&
                    window->windowTitle().endsWith(QStringLiteral("Background"))) {
                    // The timer has to stop before inDialog runs: the clicks and waits in there
                    // process events, and a timer still running would start inDialog a second time
                    // on the same window. deleteLater is used because this code runs inside the
                    // timer's own signal.
                    poll->stop();
                    poll->deleteLater();
                    dialog = true;
                    person.Settle();
                    inDialog(window);
                    return;
                }
        });
        person.WhenMenuShown([&, poll](QMenu* menu) {
            shown = true;
            // Started before the entry is clicked, because a modal dialog can hold that click
            // until it closes, and by then there would be nothing left to find.
            poll->start(50);
            EXPECT_TRUE(person.ClickOn(person.FindIn(menu, entry)));
        });
        // QPointer turns null when the timer is deleted. After a dialog was handled the timer may
        // already be gone, so the raw pointer must not be used below.
        QPointer<QTimer> guard = poll;
        EXPECT_TRUE(person.Click(QStringLiteral("Background")));
        person.Settle();
        // Reached with a live timer when the menu or the dialog never appeared; the timer is then
        // dropped here, as it refers to local variables of this call.
        if (guard && !dialog)
            guard->deleteLater();
        EXPECT_TRUE(shown);
        EXPECT_TRUE(dialog);
    }
    // The colour cell of the colour panel that opens next.
    void PickColour(QRgb wanted)
    {
        auto* poll = new QTimer(qApp);
        // Shared ownership, because the lambda still counts after PickColour has returned and its
        // locals are gone.
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, qApp, [this, poll, tries, wanted] {
            // The cast gives null both when no popup is open and when the open popup is something
            // other than the colour panel.
            auto* panel = qobject_cast<CPDE_CMDlg_ColorPanel*>(QApplication::activePopupWidget());
            // The count rises only while there is no panel. At 20 ms a try, the 500th miss, after
            // about ten seconds, falls through to the failing ASSERT below.
            if (!panel && ++*tries < 500)
                return;
            poll->stop();
            poll->deleteLater();
            ASSERT_NE(panel, nullptr) << "no colour panel";
            // COLORREF keeps red in the lowest byte, the reverse of QRgb. Yellow (255, 255, 0)
            // becomes 255 + 255 * 256 = 65535.
            const CPDE_CMDlg_ColorPanel::COLORREF ref =
                qRed(wanted) | qGreen(wanted) << 8 | qBlue(wanted) << 16;
            int cell = -1;
            // Cells count from 1, so -1 can mean not found; the loop ends at the first cell with
            // the wanted colour.
            for (int i = 1; i <= 91 && cell < 0; ++i)
                if (CPDE_CMDlg_ColorPanel::GetCellColor(i, 0) == ref)
                    cell = i;
            // Closes the panel before the ASSERT leaves the lambda, so a colour that is not on
            // offer does not leave the popup open and the test stuck behind it.
            if (cell < 0)
                panel->reject();
            ASSERT_GT(cell, 0);
            EXPECT_TRUE(person.ClickAt(panel, panel->GetCellRect(cell).center()));
        });
        poll->start(20);
    }
    // Clicks into the field, selects what it holds and types the text.
    void TypeInto(QWidget* window, const QString& field, const QString& text)
    {
        ASSERT_TRUE(person.ClickOn(person.FindIn(window, field)));
        person.Key(Qt::Key_A, Qt::ControlModifier);
        person.Type(text);
        person.Key(Qt::Key_Tab);
    }
    // Asks for the active document on each call, so after another file is opened the same helper
    // reads the new one. The reference should not be kept across such a change.
    const qx::pdfcore::Document& Pdf() const
    {
        return *program.Host()->GetActiveDocument()->GetPDFDocument();
    }
    // The background objects of a page and the first object's index.
    std::vector<const qx::pdfcore::FormObject*> Backgrounds(
        const qx::pdfcore::PageObjectList& list) const
    {
        std::vector<const qx::pdfcore::FormObject*> out;
        for (const auto& o : list.objects())
            if (CPDE_PDArtElement::IsElementFormObject(o.get(), "Background"))
                out.push_back(static_cast<const qx::pdfcore::FormObject*>(o.get()));
        return out;
    }
    // The pointers point into the list: a temporary one would leave them dangling.
    void Backgrounds(qx::pdfcore::PageObjectList&&) const = delete;

    // Declared before person, which is built on it and is therefore destroyed first.
    ProgramFixture program;
    Journey person {program};
};

TEST_F(BackgroundJourney, ColourThenLogoThenUpdateAfterReopening)
{
    QImage logo(120, 60, QImage::Format_ARGB32);
    logo.fill(QColor(20, 60, 200));
    const QString logoPath = program.Folder() + QStringLiteral("/logo.png");
    ASSERT_TRUE(logo.save(logoPath));
    const QString file = person.WriteFile(QStringLiteral("ten.pdf"), ProgramFixture::PdfBytes(10));
    ASSERT_TRUE(person.Start({file}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 10; }));
    ShowEditRow();
    // Taken before any background exists; the pixel check below compares against it.
    const QImage before = person.ShownPage();

    // From color, yellow, 50 %.
    ChooseFromButton(QStringLiteral("Add..."), [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Add Background"));
        ASSERT_TRUE(person.Click(QStringLiteral("From color")));
        // The timer is set first and the Color button clicked second, because the panel appears
        // during that click.
        PickColour(qRgb(255, 255, 0));
        ASSERT_TRUE(person.Click(QStringLiteral("Color")));
        person.Settle();
        TypeInto(window, QStringLiteral("Opacity"), QStringLiteral("50"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Idle();
    for (int p = 0; p < 10; ++p) {
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(Pdf(), p);
        ASSERT_EQ(Backgrounds(list).size(), 1u) << p;
        // Objects are painted in list order, so the background has to be at index 0 to lie beneath
        // everything else on the page.
        EXPECT_EQ(list.at(0), Backgrounds(list)[0]) << "under the text of page " << p + 1;
    }
    // The page shows a tint where it was white, and its text stays dark.
    const QImage tinted = person.ShownPage();
    int yellow = 0;
    int dark = 0;
    // Every third pixel in each direction is enough for the counts. The earlier picture is read at
    // the same coordinates, so both must have the same size.
    for (int y = 0; y < tinted.height(); y += 3)
        for (int x = 0; x < tinted.width(); x += 3) {
            const QRgb was = before.pixel(x, y);
            const QRgb now = tinted.pixel(x, y);
            // Yellow at 50 % over white gives about (255, 255, 128): red stays above 200 while
            // blue falls below 180.
            if (qRed(was) > 240 && qBlue(was) > 240 && qRed(now) > 200 && qBlue(now) < 180)
                ++yellow;
            // Black text over the tint stays black. Were the tint painted over it, black would
            // become about (128, 128, 0), a gray of 108, and miss the limit of 100.
            if (qGray(was) < 80 && qGray(now) < 100)
                ++dark;
        }
    EXPECT_GT(yellow, 500) << "the page is tinted yellow";
    EXPECT_GT(dark, 0) << "the text shows over the tint";

    // Edit > Undo takes it away.
    QString undo;
    // The entry is found by how it starts, since its full text may also name the step to be
    // undone.
    for (const QString& entry : person.MenuEntries({QStringLiteral("Edit")}))
        if (entry.startsWith(QStringLiteral("Undo")))
            undo = entry;
    ASSERT_FALSE(undo.isEmpty());
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("Edit"), undo}));
    person.Idle();
    // One Undo must clear all ten pages, so adding the background counts as a single step.
    for (int p = 0; p < 10; ++p) {
        const auto list = qx::pdfcore::readPageObjects(Pdf(), p);
        EXPECT_TRUE(Backgrounds(list).empty()) << p;
    }

    // The logo, half the page's size, turned by 45 degrees.
    ChooseFromButton(QStringLiteral("Add..."), [&](QWidget* window) {
        ASSERT_TRUE(person.Click(QStringLiteral("File")));
        // The answer is stored before Browse... asks for a file.
        program.Prompter().answerOpenFile({logoPath});
        ASSERT_TRUE(person.Click(QStringLiteral("Browse...")));
        person.Settle();
        EXPECT_EQ(person.TextOf(QStringLiteral("File name")), QStringLiteral("logo.png"));
        TypeInto(window, QStringLiteral("Relative Scale"), QStringLiteral("50"));
        TypeInto(window, QStringLiteral("Rotation"), QStringLiteral("45"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Idle();
    // The crop box of the first page serves for all ten, which relies on the pages being the same
    // size.
    const qx::pdfcore::Rect box = qx::pdfcore::pageBox(Pdf(), 0, qx::pdfcore::PageBox::Crop);
    for (int p = 0; p < 10; ++p) {
        const qx::pdfcore::PageObjectList list = qx::pdfcore::readPageObjects(Pdf(), p);
        const auto found = Backgrounds(list);
        ASSERT_EQ(found.size(), 1u) << p;
        const qx::pdfcore::Rect b = found[0]->bounds();
        // Turning the logo about its centre enlarges its bounds but does not move their middle, so
        // the midpoints can be compared directly, to within one unit.
        EXPECT_NEAR((b.x0 + b.x1) / 2, (box.x0 + box.x1) / 2, 1) << "centred on page " << p + 1;
        EXPECT_NEAR((b.y0 + b.y1) / 2, (box.y0 + box.y1) / 2, 1) << "centred on page " << p + 1;
        const qx::pdfcore::Matrix m = found[0]->ctm;
        // For a turned and evenly scaled matrix a is s * cos and b is s * sin, so the scale drops
        // out of atan2. At 45 degrees a equals b and the result is pi / 4, or 45.
        EXPECT_NEAR(std::atan2(m.b, m.a) * 180 / 3.14159265, 45, 0.01) << p;
    }

    // Saved, reopened, Update shows it.
    person.Key(Qt::Key_S, Qt::ControlModifier);
    person.Settle();
    // execute() returns the exit code, or a negative number if qpdf cannot be started or crashes,
    // so a missing tool fails here too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, 0, 72))
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    // Opened again as another file.
    const QString copy = program.Folder() + QStringLiteral("/again.pdf");
    ASSERT_TRUE(QFile::copy(file, copy));
    program.Prompter().answerOpenFile({copy});
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
    ASSERT_TRUE(person.WaitUntil([this] { return program.PageCount() == 10; }));
    person.Settle();
    ShowEditRow();
    ChooseFromButton(QStringLiteral("Update..."), [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Update Background"));
        // The dialog now names the picture CurrentImage, where it showed logo.png right after
        // Browse..., while rotation and scale come back as they were typed.
        EXPECT_EQ(person.TextOf(QStringLiteral("File name")), QStringLiteral("CurrentImage"));
        EXPECT_TRUE(person.TextOf(QStringLiteral("Rotation")).startsWith(QStringLiteral("45")));
        EXPECT_TRUE(
            person.TextOf(QStringLiteral("Relative Scale")).startsWith(QStringLiteral("50")));
        // Cancel leaves the document alone, so the form number read next is the one that came from
        // the saved file.
        ASSERT_TRUE(person.Click(QStringLiteral("Cancel")));
    });
    person.Idle();
    const auto first = qx::pdfcore::readPageObjects(Pdf(), 0);
    const auto kept = Backgrounds(first);
    ASSERT_EQ(kept.size(), 1u);
    const int logoForm = kept[0]->form.objectNumber();

    // Updated without a new file: the logo stays, now at 60 %.
    ChooseFromButton(QStringLiteral("Update..."), [&](QWidget* window) {
        TypeInto(window, QStringLiteral("Opacity"), QStringLiteral("60"));
        ASSERT_TRUE(person.Click(QStringLiteral("OK")));
    });
    person.Idle();
    for (int p = 0; p < 10; ++p) {
        const auto list = qx::pdfcore::readPageObjects(Pdf(), p);
        const auto found = Backgrounds(list);
        ASSERT_EQ(found.size(), 1u) << p;
        // One object number on all ten pages shows that they share a single form and that the
        // update changed the opacity without building a new one.
        EXPECT_EQ(found[0]->form.objectNumber(), logoForm) << "the logo's form kept on " << p + 1;
        EXPECT_NEAR(found[0]->general.fillAlpha, 0.6, 0.001) << p;
    }
}

}  // namespace
