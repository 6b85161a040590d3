// Callouts in the running program through real events on the page window: the Callout button,
// the tip and the box placed by two clicks with the preview as drag marks, typing, the knee and
// the box dragged with the line attached, Save, qpdf, the other renderers and reopening; Esc and
// a right click dropping the preview; the double-click box on a plain and a turned page, a tip at
// the page edge; the cloud and the leader line drawn while typed in, and the box of each kind
// ending just below its last line; and a right-aligned paste of the Typewriter tool.
#include "program_fixture.h"
#include "undo_steps.h"

#include "interop.h"

#include "annot/annot_module.h"
#include "annot/drag_mark.h"
#include "annot/freetext/callout_geometry.h"
#include "annot/freetext/callout_handler.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_create.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_handler.h"
#include "annot/freetext/freetext_module.h"
#include "annot/freetext/typewriter_handler.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"
#include "ui/ui_manager.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPainterPath>
#include <QProcess>
#include <QTest>
#include <QWindow>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Point;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

// Returns the free text annotations of the first page in the page's own order, so index 1 is the
// second one made. The pointers still belong to the page. The tests ask again after a restart or a
// new annotation instead of keeping an old list. A null document gives an empty list.
std::vector<CPDE_FreeTextAnnot*> freeTextsOf(IPDE_PEDocument* doc)
{
    std::vector<CPDE_FreeTextAnnot*> out;
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    // The page is parsed here on first need; a page that is already parsed is walked as it stands.
    if (page && !page->IsParsed())
        page->ParsePage();
    // The page test is part of the loop condition, so a missing page ends the loop before
    // CountAnnots is called on it.
    for (int i = 0; page && i < page->CountAnnots(); ++i)
        if (auto* a = dynamic_cast<CPDE_FreeTextAnnot*>(page->GetAnnot(i)))
            out.push_back(a);
    return out;
}

// Returns a reference to the live outline that the annotation module's handler manager holds, so
// the tests call this anew after an event to see the current state. An empty path means that no
// preview is shown. The host's base annotation interface has to be a CPDE_AnnotModule.
const QPainterPath& dragMarks(CPE_AppImpl* host)
{
    auto* annots = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host));
    return annots->GetHandlerMgr()->DragMark().Outline();
}

// Runs the callback of the tool pane button directly, without a mouse click on the pane. The
// ASSERT inside ends just this helper and not the calling test, so a caller that depends on the
// tool has to check it itself, as the first test does.
void pressCallout(CPE_AppImpl* host)
{
    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("Comment", "FreeText", "Callout");
    ASSERT_NE(button, nullptr);
    button->onExecute(button->userData);
}

// Opens `path` at zoom 100 %.
bool openAt100(ProgramFixture& program, const QString& path)
{
    // The program has to run before a file can be opened, and the short circuit skips Open when
    // Start fails.
    if (!program.Start() || !program.Open(path))
        return false;
    // The zoom is set before the wait, so the rendering waited for is the one at the new scale.
    // Pixel positions taken earlier would belong to another scale.
    program.ActiveView()->SetZoom(1, 1.0);
    return program.WaitForRendering();
}

// The stages build on one annotation: place, type, drag the knee, drag the box, save, reopen. A
// later stage compares with values read in an earlier one, so their order matters.
TEST(ProgramFreeTextCallout, TwoClicksMakeACalloutWhoseKneeAndBoxDragWithTheLineAttached)
{
    ProgramFixture program;
    const QString path = program.MakePdf(1);
    ASSERT_TRUE(openAt100(program, path));
    CPE_AppImpl* host = program.Host();
    // With this setting at 0 the tool gives way to "Annot" after one callout, which is checked
    // below. The next test leaves the setting alone and sees the Callout tool stay current.
    host->GetRegistryManager()->WriteProfileInt(
        QStringLiteral("Keep Tool"), QStringLiteral("Keep Tool Selected"), 0);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    CPDE_FreeTextAnnotCOAnnotHandler* callouts = module->GetHandler()->GetCalloutHandler();
    ASSERT_NE(callouts, nullptr);
    pressCallout(host);
    ASSERT_EQ(host->GetCurrentTool(), module->GetCalloutTool());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();

    // A click at the tip keeps the tool tracking; the preview follows the mouse.
    program.Click(program.ClientPoint(0, 60, 300));
    ASSERT_TRUE(module->GetCalloutTool()->IsTracking());
    program.MoveMouse(program.ClientPoint(0, 150, 200));
    EXPECT_FALSE(dragMarks(host).isEmpty()) << "the preview is shown as drag marks";
    program.Click(program.ClientPoint(0, 150, 200));
    std::vector<CPDE_FreeTextAnnot*> made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 1u);
    CPDE_FreeTextAnnot* callout = made[0];
    EXPECT_EQ(callout->GetKind(), FreeTextKind::Callout);
    EXPECT_FALSE(module->GetCalloutTool()->IsTracking());
    EXPECT_TRUE(dragMarks(host).isEmpty());
    EXPECT_EQ(host->GetCurrentTool()->GetName(), QByteArray("Annot"));
    EXPECT_EQ(callout->m_bNewAnnot, 0);
    Point start;
    callout->GetCalloutStart(&start);
    // ClientPoint returns whole pixels, so a page coordinate that goes to the window and back can
    // be off by a fraction of a unit. The tolerance of 1.5 covers that rounding.
    EXPECT_NEAR(start.x, 60, 1.5);
    EXPECT_NEAR(start.y, 300, 1.5);
    Rect box = callout->GetInnerRect();
    EXPECT_NEAR(box.x0, 150, 1.5) << "the box starts at the second click";
    // Page coordinates run upwards, so y0 is the lower edge. The second click was at y 200, and
    // the box reaches 10 units below it, to 190: the click marks a point on the left side and not
    // a corner.
    EXPECT_NEAR(box.y0, 190, 1.5);
    ASSERT_TRUE(callouts->IsEditing(callout)) << "open for typing";
    EXPECT_EQ(doc->GetSelectionHandlerName(), QByteArray("FreeTextSelectHandler_CO"));
    QTest::keyClicks(program.PageWindow(), QStringLiteral("Hello"));
    ProgramFixture::ProcessEvents();
    // The window is painted once with the typed text in the open edit before Esc ends it, so the
    // drawing of a live callout is exercised too.
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    program.Key(Qt::Key_Escape);
    ASSERT_FALSE(callouts->HasEdit());
    EXPECT_EQ(callout->GetContents(), QStringLiteral("Hello"));
    // The commit puts a step of its own on top of the creation, so the next Undo takes back the
    // text and leaves the callout.
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Typing"));

    // The knee, left of the box, is dragged aside: it moves only horizontally and the line
    // keeps its end on the box.
    ASSERT_TRUE(callout->HasCalloutKnee());
    Point knee, end;
    callout->GetCalloutKnee(&knee);
    callout->GetCalloutEnd(&end);
    const QPoint kneeAt = program.ClientPoint(0, knee.x, knee.y);
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    // Testing the grip at this very pixel first makes sure that the drag below takes hold of the
    // knee, for which the answer is 13. The middle of the box answers 15 further down.
    ASSERT_EQ(callouts->HitTestGrip(pv, callout, kneeAt), 13);
    // The drag goes 20 pixels left and also 15 down. The downward part is there to be ignored: the
    // knee's y is compared for exact equality below.
    program.Drag(kneeAt, kneeAt + QPoint(-20, 15));
    Point knee2, end2;
    callout->GetCalloutKnee(&knee2);
    callout->GetCalloutEnd(&end2);
    // The bound is loose, 5 units for 20 pixels, because the direction is what counts here and not
    // the scale between pixels and units.
    EXPECT_LT(knee2.x, knee.x - 5);
    EXPECT_EQ(knee2.y, knee.y);
    EXPECT_EQ(end2, end);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Change text callout"));

    // The box dragged up and right: the start stays, the line meets the middle of its left side.
    box = callout->GetInnerRect();
    const QPoint middle = program.ClientPoint(0, (box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    ASSERT_EQ(callouts->HitTestGrip(pv, callout, middle), 15);
    // Client y runs down the window, so -30 moves the box up the page and its y0 grows.
    program.Drag(middle, middle + QPoint(40, -30));
    const Rect moved = callout->GetInnerRect();
    EXPECT_GT(moved.x0, box.x0 + 20);
    EXPECT_GT(moved.y0, box.y0 + 10);
    EXPECT_NEAR(moved.x1 - moved.x0, box.x1 - box.x0, 1.5) << "a move keeps the size";
    Point start3, end3;
    callout->GetCalloutStart(&start3);
    callout->GetCalloutEnd(&end3);
    EXPECT_EQ(start3, start);
    // The end of the line is worked out anew from the moved box: x on its left edge, y halfway
    // between its lower and upper edge. The start is compared exactly, since moving the box must
    // not touch it.
    EXPECT_NEAR(end3.x, moved.x0, 0.01);
    EXPECT_NEAR(end3.y, (moved.y0 + moved.y1) / 2, 0.01);
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Move text callout"));
    // The text shows up in the decoded appearance stream as a literal string in parentheses, so a
    // plain search tells whether the move rebuilt the stream with its text.
    const QByteArray look = callout->GetAnnotDict().get("AP").get("N").readDecoded();
    EXPECT_TRUE(look.contains("(Hello)")) << look.constData();

    // The rectangle and the knee are copied by value before Stop, because the annotation objects
    // of this run are not used after it.
    const Rect placed = callout->GetRect();
    Point knee3;
    callout->GetCalloutKnee(&knee3);
    program.MainFrame()->OnCommand(kCmdFileSave);
    // qpdf exits with 0 when the check finds neither errors nor warnings, so a warning fails the
    // test as well. The tool has to be on the search path.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // The result named gs is passed over; a difference reported by another renderer fails the test
    // with its message.
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    program.Stop();

    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    made = freeTextsOf(program.ActiveView()->GetDocFacade());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetKind(), FreeTextKind::Callout);
    EXPECT_EQ(made[0]->GetContents(), QStringLiteral("Hello"));
    // "CL" holds x and y pairs for start, knee and end, which makes 6 numbers. A line without a
    // knee would have 4.
    EXPECT_EQ(made[0]->GetAnnotDict().get("CL").size(), 6);
    Point reopened, reopenedKnee, reopenedEnd;
    made[0]->GetCalloutStart(&reopened);
    made[0]->GetCalloutKnee(&reopenedKnee);
    made[0]->GetCalloutEnd(&reopenedEnd);
    EXPECT_EQ(reopened, start);
    // The tolerance of 0.01 leaves room for coordinates rounded on their way through the file.
    EXPECT_NEAR(reopenedKnee.x, knee3.x, 0.01) << "the dragged knee is kept";
    EXPECT_NEAR(reopenedKnee.y, knee3.y, 0.01);
    EXPECT_NEAR(reopenedEnd.x, end3.x, 0.01);
    EXPECT_NEAR(reopenedEnd.y, end3.y, 0.01);
    const Rect again = made[0]->GetRect();
    EXPECT_NEAR(again.x0, placed.x0, 0.01) << "the moved box is kept";
    EXPECT_NEAR(again.y0, placed.y0, 0.01);
    EXPECT_NEAR(again.x1, placed.x1, 0.01);
    EXPECT_NEAR(again.y1, placed.y1, 0.01);
    program.Stop();
}

// One session runs through both ways to cancel, then the double click, then the page edge. The
// undo checks at the start rely on the document having no steps yet.
TEST(ProgramFreeTextCallout, EscAndRightClickDropThePreviewAndADoubleClickPlacesTheBox)
{
    ProgramFixture program;
    const QString path = program.MakePdf(1);
    ASSERT_TRUE(openAt100(program, path));
    CPE_AppImpl* host = program.Host();
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    CPDE_FreeTextAnnotCOToolHandler* tool = module->GetCalloutTool();
    pressCallout(host);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();

    // A way to drop the preview, with the name that the failure messages show.
    struct Cancel {
        const char* how;
        std::function<void()> act;
    };
    // The pointer rests here while the preview is shown, and the right click falls on the same
    // spot.
    const QPoint far = program.ClientPoint(0, 200, 100);
    for (const Cancel& c : {Cancel {"Esc", [&] { program.Key(Qt::Key_Escape); }},
             Cancel {"right click", [&] { program.Click(far, Qt::RightButton); }}}) {
        // The button is not pressed again for the second case, so this click also proves that Esc
        // left the tool current and ready for a new callout.
        program.Click(program.ClientPoint(0, 60, 300));
        program.MoveMouse(far);
        ASSERT_FALSE(dragMarks(host).isEmpty()) << c.how;
        c.act();
        EXPECT_FALSE(tool->IsTracking()) << c.how;
        EXPECT_TRUE(dragMarks(host).isEmpty()) << c.how;
        EXPECT_TRUE(freeTextsOf(doc).empty()) << c.how;
        // An empty name means that the document has no step to undo: a dropped preview leaves
        // nothing behind.
        EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QString()) << c.how;
    }
    EXPECT_EQ(host->GetCurrentTool(), tool) << "Keep Tool Selected is 1 by default";

    // A double click: the box ends 40 units left of the tip, its bottom at the tip's height,
    // and the callout does not keep its new-annotation mark.
    const QPoint tip = program.ClientPoint(0, 250, 200);
    program.DoubleClick(tip);
    std::vector<CPDE_FreeTextAnnot*> made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 1u);
    CPDE_FreeTextAnnot* callout = made[0];
    const Rect box = callout->GetInnerRect();
    EXPECT_NEAR(box.x1, 250 - 40, 1.5);
    EXPECT_NEAR(box.y0, 200, 1.5);
    // For the tip at x 250 the box runs from 110 to 210. It is 100 units wide and ends 40 units
    // short of the tip.
    EXPECT_NEAR(box.x0, 250 - 140, 1.5);
    Point knee, end;
    callout->GetCalloutKnee(&knee);
    callout->GetCalloutEnd(&end);
    EXPECT_NEAR(end.x, box.x1, 0.01) << "the line ends at the middle of the right side";
    EXPECT_NEAR(end.y, (box.y0 + box.y1) / 2, 0.01);
    // The tip lies right of the box, so the knee has to be on that side too, between the box and
    // the tip.
    EXPECT_GT(knee.x, end.x);
    EXPECT_EQ(callout->m_bNewAnnot, 0);
    // Nothing has been typed yet, so the creation is still the step on top although the edit is
    // open.
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Add text callout"));
    CPDE_FreeTextAnnotCOAnnotHandler* callouts = module->GetHandler()->GetCalloutHandler();
    ASSERT_TRUE(callouts->IsEditing(callout));
    program.Key(Qt::Key_Escape);
    // A later edit takes the box's own alignment, not the new-annotation one.
    callout->SetAlignment(1);
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    ASSERT_TRUE(module->GetHandler()->BeginEditIfAllowed(pv, callout));
    // Opening the edit copies the annotation's alignment into the module's current format, so the
    // 1 set on the callout has to turn up there.
    EXPECT_EQ(module->GetCurrentFormat()->alignment, 1);
    program.Key(Qt::Key_Escape);

    // A tip at the page's left edge is pulled 1 unit inside; the box is held on the page. Esc
    // has made "Hand" current, so the tool is chosen again. Without a line ending the layout has
    // no arrow to keep on the page and leaves the tip where the tool put it.
    const QString none = QStringLiteral("None");
    // The value is handed over by address, which is why it sits in a named string. It is written
    // before the button is pressed, so the next callout is made with it.
    host->GetRegistryManager()->WriteProfileString(
        kFreeTextCallOutSection, QStringLiteral("LineStarting"), &none);
    pressCallout(host);
    program.DoubleClick(program.ClientPoint(0, 0.2f, 300));
    made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 2u);
    Point start;
    made[1]->GetCalloutStart(&start);
    // The start is held at exactly 1, hence the narrow tolerance. Its y comes from the clicked
    // pixel and keeps the wide one.
    EXPECT_NEAR(start.x, 1, 0.01);
    EXPECT_NEAR(start.y, 300, 1.5);
    // The inner box keeps the 1 unit distance from the edge, while the outer rectangle may reach
    // the edge itself. The 0.01 is for float rounding.
    EXPECT_GE(made[1]->GetInnerRect().x0, 1 - 0.01f);
    EXPECT_GE(made[1]->GetRect().x0, -0.01f);
    program.Key(Qt::Key_Escape);
    program.Stop();
}

TEST(ProgramFreeTextCallout, OnATurnedPageTheDoubleClickBoxRunsUpTheReadingDirection)
{
    ProgramFixture program;
    // The file is built in memory, turned through the page dictionary and then written out, so the
    // program opens it as an ordinary rotated file.
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(opened);
    qx::pdfcore::pageDictionary(opened.document, 0).set("Rotate", Object::integer(90));
    const QString path = program.Folder() + QStringLiteral("/turned.pdf");
    qx::pdfcore::saveToFile(opened.document, path, {});
    ASSERT_TRUE(openAt100(program, path));
    CPE_AppImpl* host = program.Host();
    pressCallout(host);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    const QPoint tip = program.ClientPoint(0, 200, 250);
    program.DoubleClick(tip);
    std::vector<CPDE_FreeTextAnnot*> made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 1u);
    // The box point lies 10 left of and 140 below the tip; the box is 20 across, 100 along y.
    const Rect box = made[0]->GetInnerRect();
    // Worked through for the tip at 200, 250: the box point is 190, 110. The box spans 10 units to
    // either side of it in x, 180 to 200, and 100 units from it in y, 110 to 210. The gap of 40
    // units to the tip is the same as on an upright page, but lies along y.
    EXPECT_NEAR(box.x0, 200 - 20, 1.5);
    EXPECT_NEAR(box.x1, 200, 1.5);
    EXPECT_NEAR(box.y0, 250 - 140, 1.5);
    EXPECT_NEAR(box.y1, 250 - 40, 1.5);
    // The annotation carries the page's rotation, which keeps its text upright for the reader of
    // the turned page.
    EXPECT_EQ(made[0]->GetAnnotDict().get("Rotate").toInt(), 90);
    program.Key(Qt::Key_Escape);
    program.Stop();
}

// Red pixels of the page window in the page rectangle `r`.
int redPixels(ProgramFixture& program, const Rect& r)
{
    const QImage shown = program.PageWindow()->grab().toImage();
    // Page y runs up and window y runs down, so the upper left pixel comes from x0 and y1, and the
    // lower right one from x1 and y0. This fits a page that is not turned.
    const QPoint a = program.ClientPoint(0, r.x0, r.y1);
    const QPoint b = program.ClientPoint(0, r.x1, r.y0);
    // ClientPoint counts logical pixels and the grabbed image holds physical ones, so positions
    // are multiplied by the ratio before a pixel is read.
    const qreal ratio = shown.devicePixelRatio();
    int count = 0;
    for (int y = int(a.y() * ratio); y <= int(b.y() * ratio); ++y)
        for (int x = int(a.x() * ratio); x <= int(b.x() * ratio); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // A red line smoothed half into white gives about 255, 128, 128 and is not counted, so
            // a hit means a pixel that is mostly red.
            count += c.red() > 200 && c.green() < 120 && c.blue() < 120 ? 1 : 0;
        }
    return count;
}

TEST(ProgramFreeTextCallout, WhileTypedInACloudyBoxShowsItsCloudAndACalloutItsLine)
{
    ProgramFixture program;
    const QString path = program.MakePdf(1);
    ASSERT_TRUE(openAt100(program, path));
    CPE_AppImpl* host = program.Host();
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    CPDE_FreeTextAnnotHandler* handler = module->GetHandler();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    FreeTextFormat* format = module->GetCurrentFormat();
    format->borderColor = 0x0000FF;  // red
    format->fillColor = 0xFFFFFF;

    // The box is made without the tool and without text, so the live rectangle is that of an empty
    // edit.
    CPDE_FreeTextAnnot* box = CreateFreeTextAnnot(
        pv, program.ClientPoint(0, 60, 250), FreeTextKind::TextBox, format, {}, QString(), 0);
    ASSERT_NE(box, nullptr);
    box->SetBorderColor(0x0000FF);
    // Style 8 is the cloudy border.
    box->SetBorderTypeIndex(8);
    ASSERT_TRUE(handler->BeginEditIfAllowed(pv, box));
    CPDE_FreeTextAnnotEdit* edit = handler->GetTextBoxHandler()->GetEdit();
    ASSERT_NE(edit, nullptr);
    // repaint draws at once, where update would only queue the drawing. The grab and the live
    // rectangle then belong to the same state.
    program.PageWindow()->repaint();
    ProgramFixture::ProcessEvents();
    // The box drawn while typed in is the live text rectangle alone, not the edit's window,
    // which runs down to the page's bottom.
    const Rect live = edit->GetContentPageRect();
    // A plain border ends a border width above the box; the cloud's arcs reach further out.
    EXPECT_GT(redPixels(program, {live.x0 + 10, live.y1 + 2.5f, live.x1 - 10, live.y1 + 6}), 0)
        << "the cloud is drawn while typed in";
    // The strip mirrors the one above the box, 2.5 to 6 units below the live text and 10 units in
    // from the sides. A cloud drawn around the edit's whole window would leave it empty.
    EXPECT_GT(redPixels(program, {live.x0 + 10, live.y0 - 6, live.x1 - 10, live.y0 - 2.5f}), 0)
        << "the cloud closes just below the live text";
    program.Key(Qt::Key_Escape);

    // A callout open for typing shows its leader line from the tip.
    const QPoint b0 = program.ClientPoint(0, 150, 120);
    // Together with b0 this gives the box as left, top, right and bottom in window pixels. The tip
    // at 40, 60 lies to its left and below it.
    const QPoint b1 = program.ClientPoint(0, 250, 90);
    CPDE_FreeTextAnnot* callout = CreateFreeTextAnnot(pv, program.ClientPoint(0, 40, 60),
        FreeTextKind::Callout, format, {b0.x(), b0.y(), b1.x(), b1.y()}, QString(), 0);
    ASSERT_NE(callout, nullptr);
    callout->SetBorderColor(0x0000FF);
    ASSERT_TRUE(handler->BeginEditIfAllowed(pv, callout));
    program.PageWindow()->repaint();
    ProgramFixture::ProcessEvents();
    // The line runs from the tip to the knee re-attached to the live box, the knee keeping its
    // length.
    Point start, knee, end;
    callout->GetCalloutStart(&start);
    callout->GetCalloutKnee(&knee);
    callout->GetCalloutEnd(&end);
    Point liveKnee, liveEnd;
    // The last argument is the length of the piece from knee to end. That piece runs along one
    // axis, so one of the two differences is 0 and the sum is the length.
    ComputeCalloutElbow(start, handler->GetCalloutHandler()->GetEdit()->GetContentPageRect(),
        &liveKnee, &liveEnd, std::fabs(end.x - knee.x) + std::fabs(end.y - knee.y));
    // The middle of the long piece is far from both the tip and the box border, so red found in
    // the small square around it can come from the line alone.
    const Point mid {(start.x + liveKnee.x) / 2, (start.y + liveKnee.y) / 2};
    EXPECT_GT(redPixels(program, {mid.x - 2, mid.y - 2, mid.x + 2, mid.y + 2}), 0)
        << "the leader line is drawn while typed in";
    program.Key(Qt::Key_Escape);
    program.Stop();
}

// Rows of the page window's grab in the columns `x0`..`x1` (client pixels) from `top` down to
// `bottom` that hold a pixel `is` accepts; the lowest such row, or -1.
int lowestRow(const QImage& shown, int x0, int x1, int top, int bottom,
    const std::function<bool(const QColor&)>& is, int* count = nullptr)
{
    // The bounds come in logical pixels and are scaled up to the image. They are also held to the
    // image's size, because the page may run on below the visible window.
    const qreal ratio = shown.devicePixelRatio();
    int lowest = -1;
    for (int y = int(top * ratio); y <= int(bottom * ratio) && y < shown.height(); ++y)
        for (int x = int(x0 * ratio); x <= int(x1 * ratio) && x < shown.width(); ++x)
            if (is(shown.pixelColor(x, y))) {
                // Rows are visited from top to bottom, so the last hit is the lowest one. It is
                // scaled back to client pixels: at a ratio of 2, image row 301 gives 150.
                lowest = int(y / ratio);
                if (count)
                    ++*count;
            }
    return lowest;
}

// The three kinds go through the same steps and differ in how they are made, in the colour that
// marks their box and in how far it may reach below the text.
TEST(ProgramFreeTextCallout, WhileTypedInTheDrawnBoxEndsJustBelowTheLastLine)
{
    // The colour tests must not overlap, or the box would be taken for text. The outline colour
    // has a green of at least 146 and the light fill a red above 172, and both are too high to
    // count as ink.
    const auto ink = [](const QColor& c) {  // the typed text is blue by default
        return c.blue() > 150 && c.red() < 120 && c.green() < 120;
    };
    const auto red = [](const QColor& c) {
        return c.red() > 200 && c.green() < 120 && c.blue() < 120;
    };
    // Matches the fill 0xC0FFC0, which is 192, 255, 192, with some room for smoothing.
    const auto green = [](const QColor& c) {
        return std::abs(c.red() - 192) < 20 && c.green() > 235 && std::abs(c.blue() - 192) < 20;
    };
    // The frame drawn around a typewriter while it is typed in, 117, 157, 184.
    const auto outline = [](const QColor& c) {
        return std::abs(c.red() - 117) < 12 && std::abs(c.green() - 157) < 12 &&
            std::abs(c.blue() - 184) < 12;
    };
    struct Case {
        const char* what;
        // Makes the annotation with the tool as a user does and leaves it open for typing;
        // the page's x range to look at.
        std::function<void(ProgramFixture&, float*, float*)> make;
        std::function<bool(const QColor&)> box;
        float reach;  // page units the box may run below the lowest text pixel
    };
    const Case cases[] = {
        {"text box",
            [](ProgramFixture& program, float* x0, float* x1) {
                // The colours are written to the tool's section before the button is pressed, so
                // the box drawn afterwards takes them.
                IReader_RegistryManager* store = program.Host()->GetRegistryManager();
                store->WriteProfileInt(kFreeTextTextBoxSection, QStringLiteral("Color"), 0x0000FF);
                store->WriteProfileInt(
                    kFreeTextTextBoxSection, QStringLiteral("FillColor"), 0xC0FFC0);
                PDE_ToolPaneButtonInfo* button = program.Host()->GetUIMgr()->FindTaskPanelButton(
                    "Comment", "FreeText", "Textbox");
                button->onExecute(button->userData);
                // The dragged box is 15 units high, and the two typed lines have to make it grow.
                // The columns looked at stay 10 units inside its sides.
                program.Drag(program.ClientPoint(0, 90, 260), program.ClientPoint(0, 230, 245));
                *x0 = 100;
                *x1 = 220;
            },
            [=](const QColor& c) { return red(c) || green(c); }, 5},
        {"cloudy callout",
            [](ProgramFixture& program, float* x0, float* x1) {
                IReader_RegistryManager* store = program.Host()->GetRegistryManager();
                store->WriteProfileInt(kFreeTextCallOutSection, QStringLiteral("Color"), 0x0000FF);
                store->WriteProfileInt(kFreeTextCallOutSection, QStringLiteral("BorderStyle"), 8);
                pressCallout(program.Host());
                program.Click(program.ClientPoint(0, 40, 150));
                // The box starts at x 110 and the red leader line comes in from the left. Columns
                // from 114 on leave the line out, which would otherwise pass for the border.
                program.Click(program.ClientPoint(0, 110, 250));
                *x0 = 114;
                *x1 = 195;
            },
            red, 10},
        {"typewriter",
            [](ProgramFixture& program, float* x0, float* x1) {
                PDE_ToolPaneButtonInfo* button = program.Host()->GetUIMgr()->FindTaskPanelButton(
                    "Comment", "FreeText", "Typewriter");
                button->onExecute(button->userData);
                program.Click(program.ClientPoint(0, 100, 260));
                *x0 = 95;
                *x1 = 160;
            },
            outline, 5},
    };
    for (const Case& c : cases) {
        // A fresh program and page for each kind keep the marks of one box out of the pixel search
        // of the next.
        ProgramFixture program;
        const QString path = program.MakePdf(1);
        ASSERT_TRUE(openAt100(program, path)) << c.what;
        float x0 = 0, x1 = 0;
        c.make(program, &x0, &x1);
        CPDE_FreeTextAnnotHandler* handler = GetFreeTextModule(program.Host())->GetHandler();
        // The loop does not know which kind it handles, so it asks all three handlers for an open
        // edit.
        const auto editing = [&] {
            return handler->GetTextBoxHandler()->HasEdit() ||
                handler->GetCalloutHandler()->HasEdit() ||
                handler->GetTypewriterHandler()->HasEdit();
        };
        ASSERT_TRUE(editing()) << c.what;
        QTest::keyClicks(program.PageWindow(), QStringLiteral("one"));
        program.Key(Qt::Key_Return);
        // The second line has letters that reach below the baseline, so its lowest ink lies near
        // the bottom of the line and the allowed distance to the box can be small.
        QTest::keyClicks(program.PageWindow(), QStringLiteral("gyp"));
        ProgramFixture::ProcessEvents();
        program.PageWindow()->update();
        ASSERT_TRUE(program.WaitForRendering()) << c.what;
        const QImage shown = program.PageWindow()->grab().toImage();

        const int left = program.ClientPoint(0, x0, 0).x();
        const int right = program.ClientPoint(0, x1, 0).x();
        const int top = program.ClientPoint(0, 0, 290).y();
        const int pageBottom = program.ClientPoint(0, 0, 0).y();
        const int text = lowestRow(shown, left, right, top, pageBottom, ink);
        // This also stops the test when no ink was found, as lowestRow then returns -1.
        ASSERT_GT(text, top) << c.what << ": the typed lines are shown";
        // The difference of two client points turns page units into pixels; the position of the
        // page in the window cancels out.
        const int reach = program.ClientPoint(0, 0, 0).y() - program.ClientPoint(0, 0, c.reach).y();
        const int edge = lowestRow(shown, left, right, top, pageBottom, c.box);
        EXPECT_GT(edge, text) << c.what << ": the box is drawn around the text";
        EXPECT_LE(edge, text + reach) << c.what << ": the box ends just below the last line";
        // lowestRow adds to the counter without clearing it, so it starts at 0. The search begins
        // one pixel below the allowed strip, and a failure shows how many stray pixels there are.
        int below = 0;
        lowestRow(shown, left, right, text + reach + 1, pageBottom, c.box, &below);
        EXPECT_EQ(below, 0) << c.what << ": nothing of the box far below the text";
        program.Key(Qt::Key_Escape);
        EXPECT_FALSE(editing()) << c.what;
        program.Stop();
    }
}

TEST(ProgramFreeTextCallout, WithTheReadingDirectionSetAPastedTypewriterIsRightAligned)
{
    ProgramFixture program;
    const QString path = program.MakePdf(1);
    ASSERT_TRUE(openAt100(program, path));
    CPE_AppImpl* host = program.Host();
    IReader_RegistryManager* store = host->GetRegistryManager();
    const QString section = QStringLiteral("ContentEditor\\Editing");
    // Both values are written before the tool is chosen, so the paste already runs under them.
    store->WriteProfileInt(section, QStringLiteral("MPDirection"), 1);
    store->WriteProfileInt(section, QStringLiteral("MPDirectionEnabled"), 1);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    PDE_ToolPaneButtonInfo* button =
        host->GetUIMgr()->FindTaskPanelButton("Comment", "FreeText", "Typewriter");
    ASSERT_NE(button, nullptr);
    button->onExecute(button->userData);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    QGuiApplication::clipboard()->setText(QStringLiteral("Pasted"));
    program.Key(Qt::Key_V, Qt::ControlModifier);
    std::vector<CPDE_FreeTextAnnot*> made = freeTextsOf(doc);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetContents(), QStringLiteral("Pasted"));
    // Alignment 2 is right, as in the "Q" entry of PDF; 0 is left and 1 is centred.
    EXPECT_EQ(made[0]->GetAlignment(), 2);
    EXPECT_EQ(module->GetCurrentFormat()->alignment, 2) << "later typewriters start so too";
    // Saves and reads the whole file back in one step. A file that cannot be opened gives an empty
    // array, which the next check catches.
    const QByteArray saved = [&] {
        program.MainFrame()->OnCommand(kCmdFileSave);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    program.Stop();
}

}  // namespace
