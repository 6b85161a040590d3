// The comment pages of the property box in the running program: two highlights picked with the
// mouse show only colour and opacity; a drag of the opacity slider previews, makes one undo step
// and is saved; a highlight with a square shows the sections both have.
#include "program_fixture.h"
#include "undo_steps.h"

#include "comment_thread.h"

#include "annot/annot.h"
#include "annot/annot_handler_mgr.h"
#include "annot/markup/markup_annot.h"
#include "annot/markup/markup_module.h"
#include "annot/markup/property_pages.h"
#include "editing/property_sheet.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "view/page_view.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::numbers;
using qx::test::ProgramFixture;

// Page 1 carries highlights "a" and "b" over the text line and a square "s" below them.
QString commentsFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annots = Object::newArray(doc);
    // Adds one comment to the list. The rectangle is left, bottom, right, top, and the name goes
    // into /NM, by which named() finds the comment again. No /CA is written, so each comment
    // starts without an opacity of its own.
    auto add = [&](const char* subtype, const char* name, std::initializer_list<double> rect) {
        Object d = Object::newDictionary(doc);
        d.set("Type", Object::name("Annot"));
        d.set("Subtype", Object::name(subtype));
        d.set("Rect", numbers(doc, rect));
        const std::vector<double> r(rect);
        // The quad runs upper left, upper right, lower left, lower right. For "a" that is 40,325,
        // 110,325, 40,295 and 110,295.
        if (QByteArray(subtype) == "Highlight")
            d.set("QuadPoints", numbers(doc, {r[0], r[3], r[2], r[3], r[0], r[1], r[2], r[1]}));
        d.set("C", numbers(doc, {1, 1, 0}));
        d.set("T", Object::textString(QStringLiteral("Ann")));
        d.set("NM", Object::textString(QString::fromLatin1(name)));
        d.set("M", Object::string(QByteArray("D:20240101120000Z")));
        annots.append(Object::addIndirect(doc, d));
    };
    // The three rectangles do not touch, so a click on one comment cannot hit another: "a" ends at
    // x 110, "b" starts at 150, and "s" ends at y 160, far below both.
    add("Highlight", "a", {40, 295, 110, 325});
    add("Highlight", "b", {150, 295, 220, 325});
    add("Square", "s", {40, 100, 120, 160});
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/comments.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Finds a comment of page 1 by its /NM text and returns null when none matches. The document must
// not be null. The page is parsed first if needed, as its annotations are counted right after.
CPDE_MarkupAnnot* named(IPDE_PEDocument* doc, const char* name)
{
    IPDE_PEPage* page = doc->GetPage(0);
    if (!page->IsParsed())
        page->ParsePage();
    for (int i = 0; i < page->CountAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_MarkupAnnot*>(page->GetAnnot(i));
        if (annot && annot->GetAnnotDict().get("NM").toText() == QString::fromLatin1(name))
            return annot;
    }
    return nullptr;
}

// Gives the opacity in percent. A null comment and one for which GetOpacity reports no value both
// count as 100, which is what a missing /CA means in PDF.
int opacityOf(CPDE_MarkupAnnot* annot)
{
    int percent = 100;
    return annot && annot->GetOpacity(&percent) ? percent : 100;
}

// The button is the one that changed and held is the set still down, so a drag move passes
// NoButton with LeftButton held. sendEvent delivers the event before it returns, so the widget's
// new state can be read at once.
void sendMouse(
    QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Each test starts its own program on a fresh comments file. The raw pointers are taken from the
// running program and are valid only until TearDown stops it.
class ProgramCommentPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = commentsFile(program);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.Open(path));
        // The tests click on comments at their place in the window, so the page has to be on
        // screen before any of them starts.
        ASSERT_TRUE(program.WaitForRendering());
        host = program.Host();
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
        markup = GetMarkupModule(host);
        ASSERT_NE(markup, nullptr);
        // The host hands out the box by its interface; the tests need the concrete sheet for its
        // tab bar and current page.
        box = dynamic_cast<CRP_PropertySheet*>(GetPropertyBox(host));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(markup->GetAppearancePage(), nullptr) << "added to the box at load";
        // The tests begin with the Hand tool, under which the clicks of showProperties select
        // comments.
        host->SetCurrentToolByName("Hand", 0);
    }
    void TearDown() override { program.Stop(); }

    // A point that hits the comment: its centre, or for a square without fill (hit on its frame
    // only) the middle of its left side.
    QPoint pointOn(CPDE_Annot* annot)
    {
        // Device coordinates may run either way, so the middle is taken as an average and the left
        // side of a square with min.
        qx::pdfcore::IntRect device;
        annot->GetDeviceRect(annot->GetPage()->GetPageView(0), annot->GetRect(), &device);
        const int middle = (device.y0 + device.y1) / 2;
        // Two pixels in from the left edge still lies on the frame line; the centre of an unfilled
        // square would miss it.
        if (annot->GetSubtype() == "Square")
            return QPoint(std::min(device.x0, device.x1) + 2, middle);
        return QPoint((device.x0 + device.x1) / 2, middle);
    }
    // Clicks the comments, the later ones with Shift, and chooses "Properties" on the first.
    void showProperties(std::initializer_list<CPDE_Annot*> annots)
    {
        bool first = true;
        for (CPDE_Annot* annot : annots) {
            program.Click(
                pointOn(annot), Qt::LeftButton, first ? Qt::NoModifier : Qt::ShiftModifier);
            first = false;
        }
        // A click that missed its comment, or a Shift click that replaced the selection, shows up
        // here and not later as a wrong set of sections.
        ASSERT_EQ(doc->CountSelectedAnnots(), int(annots.size()));
        auto* mgr = dynamic_cast<CPDE_AnnotHandlerMgr*>(host->GetAnnotHandlerMgr());
        ASSERT_NE(mgr, nullptr);
        CPDE_Annot* focus = *annots.begin();
        // The menu is asked for on the first comment of the list, so that one gets the focus. The
        // order of the arguments therefore matters: {s, a} opens the box from the square.
        doc->SetFocusAnnot(focus, 0);
        // The right click is given straight to the handler manager. CaptureMenu runs it, chooses
        // the named entry and returns the entries it saw.
        const QStringList menu = program.CaptureMenu(
            [&] { mgr->OnRButtonUp(focus->GetPage()->GetPageView(0), focus, 0, pointOn(focus)); },
            QStringLiteral("&Properties"));
        ASSERT_TRUE(menu.contains(QStringLiteral("&Properties"))) << menu.join(u',').toStdString();
        ASSERT_TRUE(box->IsBoxVisible());
    }
    QStringList tabs()
    {
        QStringList out;
        for (int i = 0; i < box->TabBar()->count(); ++i)
            out.append(box->TabBar()->tabText(i));
        return out;
    }
    // The appearance sections whose controls show.
    int shownSections()
    {
        CPDE_MarkupAnnotPropertyAppearance* page = markup->GetAppearancePage();
        int bits = 0;
        // Each value stands for one section; 0x07E is a group of six bits that is asked for as a
        // whole. The result is the union of the sections that show, so 0x080 and 0x800 together
        // give 0x880.
        for (int bit : {0x001, 0x07E, 0x080, 0x100, 0x200, 0x400, 0x800, 0x1000}) {
            const std::vector<QWidget*> controls = page->SectionControls(bit);
            // A section without controls is not shown: without this start value an empty list
            // would pass the loop as fully visible.
            bool all = !controls.empty();
            for (QWidget* w : controls)
                all = all && w->isVisible();
            if (all)
                bits |= bit;
        }
        return bits;
    }

    ProgramFixture program;
    CPE_AppImpl* host = nullptr;
    IPDE_PEDocument* doc = nullptr;
    CPDE_MarkupAnnotModule* markup = nullptr;
    CRP_PropertySheet* box = nullptr;
};

// Before the box is shown the pages return empty lists and null pointers; afterwards the controls
// exist and are visible on the page in front.
TEST_F(ProgramCommentPages, ThePagesMakeTheirControlsWhenTheBoxFirstShowsThem)
{
    CPDE_MarkupAnnotPropertyAppearance* appearance = markup->GetAppearancePage();
    // The checks for missing controls mean something only while the box has not been shown yet.
    ASSERT_FALSE(box->IsBoxVisible());
    EXPECT_TRUE(appearance->SectionControls(0x080).empty()) << "nothing made at start";
    EXPECT_EQ(markup->GetGeneralPage()->Field(0x01), nullptr);
    EXPECT_EQ(markup->GetHistoryPage()->Tree(), nullptr);

    CPDE_MarkupAnnot* s = named(doc, "s");
    ASSERT_NE(s, nullptr);
    showProperties({s});
    ProgramFixture::ProcessEvents();
    const std::vector<QWidget*> color = appearance->SectionControls(0x080);
    ASSERT_EQ(color.size(), 2u) << "label and button";
    EXPECT_EQ(color[1]->accessibleName(), QStringLiteral("Color"));
    EXPECT_TRUE(color[1]->isVisible());
    // Each page is brought to the front before its control is tested, because a control on a page
    // behind another is not visible.
    box->ActivatePage(markup->GetGeneralPage());
    ProgramFixture::ProcessEvents();
    ASSERT_NE(markup->GetGeneralPage()->Field(0x01), nullptr);
    EXPECT_TRUE(markup->GetGeneralPage()->Field(0x01)->isVisible());
    box->ActivatePage(markup->GetHistoryPage());
    ProgramFixture::ProcessEvents();
    ASSERT_NE(markup->GetHistoryPage()->Tree(), nullptr);
    EXPECT_TRUE(markup->GetHistoryPage()->Tree()->isVisible());
}

// Follows one drag from the preview through the undo step, undo and redo to the saved file. The
// drag changes the comments at once, but the step is recorded only when the slider loses the
// focus.
TEST_F(ProgramCommentPages, TwoHighlightsShowColourAndOpacityAndADragIsOneStep)
{
    CPDE_MarkupAnnot* a = named(doc, "a");
    CPDE_MarkupAnnot* b = named(doc, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    showProperties({a, b});
    EXPECT_EQ(tabs(),
        (QStringList {
            QStringLiteral("Appearance"), QStringLiteral("General"), QStringLiteral("History")}));
    CPDE_MarkupAnnotPropertyAppearance* page = markup->GetAppearancePage();
    ASSERT_EQ(box->CurrentPage(), page);
    EXPECT_EQ(page->parentWidget(), box);
    EXPECT_EQ(shownSections(), 0x880) << "colour and opacity only";
    EXPECT_EQ(page->OpacityField()->text(), QString()) << "no CA on either: not one value";
    // The colour value has red in its lowest byte, so the /C of 1, 1, 0 becomes 0x00FFFF.
    EXPECT_EQ(page->ColorButton()->GetColor(), 0x00FFFFu) << "yellow";

    // Press the handle at 100 and drag it left until it shows 40, then release.
    CPDE_MarkupAnnotSliderCtrl* slider = page->Slider();
    // The slider stands at 100 although the text field is empty, so the drag starts at the right
    // end.
    ASSERT_EQ(slider->value(), 100);
    // The box must be the active window, or the slider could not take the focus and no focus-out
    // would follow to record the step.
    box->activateWindow();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return box->isActiveWindow(); }));
    QPoint at(slider->width() - 4, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(slider->hasFocus());
    // One saved value for each of the two selected comments, taken on the press, before the
    // preview changes them.
    EXPECT_EQ(page->GetOriginals().size(), 2u) << "the values before the drag";
    // Moves left one pixel at a time until the value falls to 40. The guard ends the loop after
    // 1000 moves if the slider does not follow, and the check after it tells whether 40 was met
    // exactly.
    for (int guard = 0; slider->value() > 40 && guard < 1000; ++guard) {
        at.rx() -= 1;
        sendMouse(slider, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    }
    ASSERT_EQ(slider->value(), 40);
    EXPECT_EQ(opacityOf(a), 40) << "previewed while dragging";
    EXPECT_EQ(opacityOf(b), 40);
    EXPECT_EQ(page->OpacityField()->text(), QStringLiteral("40"));
    // An empty name means that there is nothing to undo.
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QString()) << "no step during the drag";
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
    // The user goes on to another control: the slider's focus-out records the step.
    QTest::mouseClick(page->OpacityField(), Qt::LeftButton);
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(slider->hasFocus());
    EXPECT_EQ(
        qx::test::nextUndoStepName(host, doc), QStringLiteral("Change Annotations Properties"));

    // One undo restores both; redo brings 40 back.
    IPDE_Undo* undo = GetUndoInterface(host);
    // Both comments come back with a single call, and the empty name after it shows that no second
    // step was left behind.
    undo->Undo(doc);
    EXPECT_EQ(opacityOf(a), 100);
    EXPECT_EQ(opacityOf(b), 100);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QString()) << "one step";
    // The redo is also needed for the rest of the test: the file saved next has to carry the 40
    // percent.
    undo->Redo(doc);
    EXPECT_EQ(opacityOf(a), 40);
    EXPECT_EQ(opacityOf(b), 40);

    const QString copy = program.Folder() + QStringLiteral("/saved.pdf");
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    // The copy is read with the library alone, so the check depends on what was written and not on
    // the program's own objects.
    qx::pdfcore::OpenResult saved = Document::open(copy);
    ASSERT_TRUE(saved);
    const Object annots = qx::pdfcore::pageDictionary(saved.document, 0).get("Annots");
    int highlights = 0;
    for (int i = 0; i < annots.size(); ++i) {
        const Object d = annots.at(i);
        if (!d.get("Subtype").isName("Highlight"))
            continue;
        ++highlights;
        // The program keeps percent while the file holds a fraction: 40 becomes 0.4.
        EXPECT_NEAR(d.get("CA").toReal(), 0.4, 1e-6);
    }
    // The count keeps the loop from passing on a file in which no highlight was found.
    EXPECT_EQ(highlights, 2);
}

// Selects comments of two kinds and expects only the shared sections and rows, then the square by
// itself and expects its full set.
TEST_F(ProgramCommentPages, AHighlightAndASquareShowWhatBothHave)
{
    CPDE_MarkupAnnot* a = named(doc, "a");
    CPDE_MarkupAnnot* s = named(doc, "s");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(s, nullptr);
    // The square comes first and has the focus, yet its further sections stay hidden, so the
    // result depends on the whole selection.
    showProperties({s, a});
    EXPECT_EQ(shownSections(), 0x880);
    CPDE_MarkupAnnotPropertyGeneral* general = markup->GetGeneralPage();
    box->ActivatePage(general);
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(box->CurrentPage(), general);
    // 0x43 is 0x01, 0x02 and 0x40. The bit 0x20 is missing from it, which agrees with the hidden
    // row tested below.
    EXPECT_EQ(general->GetMask(), 0x43);
    EXPECT_TRUE(general->Field(0x01)->isVisible());
    // Both comments have the same author text in /T, so the field can show it.
    EXPECT_EQ(general->Field(0x01)->text(), QStringLiteral("Ann"));
    EXPECT_FALSE(general->Field(0x20)->isVisible()) << "the highlight has no creation date row";
    EXPECT_TRUE(general->Field(0x40)->isVisible());

    CPDE_MarkupAnnotPropertyHistory* history = markup->GetHistoryPage();
    box->ActivatePage(history);
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(history->Tree()->isEnabled()) << "two comments that are not one group";

    // The square alone: its own sections, and the pages shown again are enabled.
    doc->ClearSelectedAnnots();
    // The selection was cleared first, so this plain click leaves the square as the only selected
    // comment.
    program.Click(pointOn(s));
    ASSERT_EQ(doc->CountSelectedAnnots(), 1);
    box->ShowType(0);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(history->Tree()->isEnabled());
    // The Appearance page has to be in front again, as shownSections counts visible controls only.
    box->ActivatePage(markup->GetAppearancePage());
    ProgramFixture::ProcessEvents();
    // 0x9FF is 0x001, 0x07E, 0x080, 0x100 and 0x800 taken together, against 0x880 for the mixed
    // selection.
    EXPECT_EQ(shownSections(), 0x9FF);
}

}  // namespace
