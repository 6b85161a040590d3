// Pages > Rotate and Pages > Crop in the running program: the rotate dialog's turns and filters,
// the crop tool on the real page window, and the crop dialog's margins, white margins, page
// filter and cancel; every cropped file is checked with qpdf and the other renderers.
#include "dialog_script.h"
#include "interop.h"
#include "program_fixture.h"

#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pages/dialogs/po_crop_dlg.h"
#include "pages/dialogs/po_rotate_dlg.h"
#include "pages/po_crop_tool.h"
#include "pages/po_mgr.h"
#include "pages/po_module.h"
#include "pdfcore/context.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/progress.h"
#include "ui/tool_pane.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using qx::platform::PromptKind;
using qx::test::DialogScript;
using qx::test::ProgramFixture;

// The defaults describe an upright page of 612 by 792 points without a Rotate entry of its own.
// rotate is written only when hasRotate is set, so a page without the entry can be told from one
// that says 0.
struct PageSpec {
    Rect media {0, 0, 612, 792};
    int rotate = 0;
    bool hasRotate = false;
};

// A PDF of blank pages; `treeRotate` goes on the page tree's root.
void writePdf(const QString& path, const std::vector<PageSpec>& pages, int treeRotate = 0,
    const std::function<void(Document&)>& edit = {})
{
    Document doc = Document::createBlank();
    for (size_t i = 0; i < pages.size(); ++i) {
        qx::pdfcore::insertBlankPage(doc, int(i), pages[i].media);
        if (pages[i].hasRotate)
            qx::pdfcore::pageDictionary(doc, int(i))
                .set("Rotate", Object::integer(pages[i].rotate));
    }
    // The pages' own entries are removed as well, because a page's own Rotate would win over the
    // value inherited from the tree.
    if (treeRotate) {
        qx::pdfcore::catalog(doc).get("Pages").set("Rotate", Object::integer(treeRotate));
        for (size_t i = 0; i < pages.size(); ++i)
            qx::pdfcore::pageDictionary(doc, int(i)).remove("Rotate");
    }
    // Runs last, on the finished pages and just before saving, so it can add to or override
    // anything set above.
    if (edit)
        edit(doc);
    qx::pdfcore::saveToFile(doc, path);
}

// Reads the entry on the page dictionary itself, without the fallback to another box. A page
// without the key gives an empty Rect, which the tests take as not cropped.
Rect ownBox(IPDE_PEDocument* doc, int page, const char* key)
{
    Rect r;
    ReadBoxArray(qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), page).get(key), r);
    return r;
}

// Gives the page's own entry, or 0 if there is none. An inherited rotation doesn't show here;
// pageRotation is the call that counts it.
int ownRotate(IPDE_PEDocument* doc, int page)
{
    return int(qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), page).get("Rotate").toInt(0));
}

// Compares edge by edge, with the tolerance itself still allowed. Two boxes of equal size at
// different places are therefore not near.
bool near(const Rect& a, const Rect& b, float tolerance)
{
    return std::fabs(a.x0 - b.x0) <= tolerance && std::fabs(a.y0 - b.y0) <= tolerance &&
        std::fabs(a.x1 - b.x1) <= tolerance && std::fabs(a.y1 - b.y1) <= tolerance;
}

std::string text(const Rect& r)
{
    return QStringLiteral("[%1 %2 %3 %4]").arg(r.x0).arg(r.y0).arg(r.x1).arg(r.y1).toStdString();
}

// pdftoppm (with -cropbox) and mutool draw render the page as our renderer does.
void expectRenderedAlike(const QString& path, int page)
{
    // At 72 dots per inch one pixel is one point, so the pictures' sizes can be read as page
    // sizes.
    const QImage ours = qx::test::renderOurs(path, page, 72);
    ASSERT_FALSE(ours.isNull());
    QTemporaryDir work;
    // The page argument counts from 0, while both tools count from 1.
    const QString n = QString::number(page + 1);
    // pdftoppm adds ".png" to the name it is given and mutool takes the full file name, so only
    // the second name has the ending here.
    const QString poppler = work.filePath(QStringLiteral("poppler"));
    const QString mupdf = work.filePath(QStringLiteral("mupdf.png"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-cropbox"), QStringLiteral("-r"), QStringLiteral("72"),
                      QStringLiteral("-f"), n, QStringLiteral("-l"), n, QStringLiteral("-png"),
                      QStringLiteral("-singlefile"), path, poppler}),
        0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("mutool"),
                  {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                      QStringLiteral("72"), QStringLiteral("-o"), mupdf, path, n}),
        0);
    for (const QString& picture : {poppler + QStringLiteral(".png"), mupdf}) {
        const QImage theirs(picture);
        ASSERT_FALSE(theirs.isNull()) << picture.toStdString();
        // Two pixels of difference are allowed, as renderers may round a fractional page size
        // differently.
        EXPECT_NEAR(theirs.width(), ours.width(), 2) << picture.toStdString();
        EXPECT_NEAR(theirs.height(), ours.height(), 2) << picture.toStdString();
        // The pictures are brought to one pixel format before they are compared. The limit leaves
        // room for differences in smoothing at edges, while a wrongly placed or cropped page
        // should exceed it.
        EXPECT_LT(
            qx::test::pictureDifference(ours, theirs.convertToFormat(QImage::Format_RGB32)), 0.15)
            << picture.toStdString();
    }
}

// Presses the progress window's cancel once its text holds `cancelAt`.
class ProgressWatch : public QObject {
public:
    // A timer of interval 0 fires whenever the event loop has nothing else to do. look() therefore
    // gets its turn while a running operation processes events for its progress window.
    explicit ProgressWatch(QString cancelAt)
        : m_cancelAt(std::move(cancelAt))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(0);
    }
    // Holds each different text once, in the order it was first seen, so a test can check the
    // wording after the window is gone.
    QStringList texts;

private:
    void look()
    {
        // The test has no pointer to the progress window, so every widget is tried and those of
        // another class, or without a label, are passed over.
        for (QWidget* w : QApplication::allWidgets()) {
            auto* progress = dynamic_cast<CPE_ProgressCtrl*>(w);
            if (!progress || !progress->Label())
                continue;
            const QString t = progress->Label()->text();
            if (!t.isEmpty() && !texts.contains(t))
                texts << t;
            // Once the control reports that it is stopped, cancel isn't pressed again, even if the
            // same text is seen on a later tick.
            if (t.contains(m_cancelAt) && !progress->IsStopped())
                progress->OnCancel();
        }
    }
    QString m_cancelAt;
    QTimer m_timer;
};

// Nothing is opened in advance: each test brings its own pages, since their sizes, rotations and
// boxes are what it is about. Pages go through open, raw file contents through openBytes, and both
// start the program if it isn't running yet.
class ProgramPageGeometry : public ::testing::Test {
protected:
    // Answers false instead of asserting, so the caller's ASSERT_TRUE can end the test itself.
    // Each call writes a new file, so a document that is still open isn't overwritten, and then
    // points doc and mgr at the new document.
    bool open(const std::vector<PageSpec>& pages, int treeRotate = 0,
        const std::function<void(Document&)>& edit = {})
    {
        if (!program.IsRunning() && !program.Start())
            return false;
        const QString path = file(QStringLiteral("pages%1.pdf").arg(++opened));
        writePdf(path, pages, treeRotate, edit);
        if (!program.Open(path))
            return false;
        doc = program.ActiveView()->GetDocFacade();
        mgr = program.Host()->GetPOMgr();
        return doc && mgr;
    }
    bool openBytes(const QByteArray& bytes)
    {
        if (!program.IsRunning() && !program.Start())
            return false;
        const QString path = file(QStringLiteral("content%1.pdf").arg(++opened));
        QFile out(path);
        // Comparing the count also catches a file that was written only in part.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return false;
        // Closing flushes the buffered bytes, which have to be on disk before the program opens
        // the file.
        out.close();
        if (!program.Open(path))
            return false;
        doc = program.ActiveView()->GetDocFacade();
        mgr = program.Host()->GetPOMgr();
        return doc && mgr;
    }
    QString file(const QString& name) const { return program.Folder() + QLatin1Char('/') + name; }
    // Lists the message boxes recorded since the prompter was last cleared, oldest first. Tests
    // that compare the whole list clear the prompter beforehand.
    QStringList messages() const
    {
        QStringList out;
        for (const auto& r : program.Prompter().records(PromptKind::MessageBox))
            out << r.text;
        return out;
    }
    // Answers null when the module is missing or of another class, so a test can assert on it
    // before use.
    CPDE_POCropToolHandler* cropTool() const
    {
        auto* module =
            dynamic_cast<CPDE_POModule*>(program.Host()->GetModuleByName("PageOrganizer"));
        return module ? module->GetCropTool() : nullptr;
    }
    void clickPagesButton(const char* name)
    {
        CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
        ASSERT_NE(pane, nullptr);
        CPE_ToolBtn* head = pane->FindButton("Pages");
        ASSERT_NE(head, nullptr);
        // A real click on the Pages heading brings its buttons up. Events are processed before the
        // next lookup, so that the button's rectangle is the one laid out on the pane.
        QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, head->rect.center());
        ProgramFixture::ProcessEvents();
        CPE_ToolBtn* button = pane->FindButton(name);
        ASSERT_NE(button, nullptr);
        // A mouse click on a disabled button would do nothing, and the test would then fail later
        // for a less obvious reason.
        ASSERT_TRUE(button->QueryEnabled());
        QTest::mouseClick(pane, Qt::LeftButton, Qt::NoModifier, button->rect.center());
        ProgramFixture::ProcessEvents();
    }
    // Types into a page-range field as the user does (its change callback runs).
    static void typeRange(CGW_PageInputEdit* edit, const QString& range)
    {
        // The field is focused, selected and emptied first, so the old range can't mix with the
        // typed one. Tests that look at the parity or filter list use this rather than setText,
        // because that list is enabled or disabled according to the range.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, range);
    }
    // A crop-dialog step: points as the unit, then `edit`, timers flushed, OK.
    static std::function<void(QDialog*)> cropStep(std::function<void(CPDE_POCropDlg&)> edit)
    {
        // edit is captured by value: the step runs long after cropStep has returned, when the
        // caller's temporary function no longer exists.
        return [edit](QDialog* d) {
            auto* dlg = dynamic_cast<CPDE_POCropDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            dlg->UnitList()->setCurrentIndex(0);
            // setCurrentIndex doesn't emit activated, which Qt sends only for a user's choice, so
            // the signal is sent by hand to make the dialog switch units.
            emit dlg->UnitList()->activated(0);
            // Delayed updates are carried out now, so that the change of unit is complete before
            // edit puts in numbers meant as points.
            dlg->FlushTimers();
            edit(*dlg);
            // Lets the last edits take effect before OK reads them.
            dlg->FlushTimers();
            DialogScript::findById<QPushButton>(d, 1)->click();
        };
    }
    // The sides are 0 top, 1 bottom, 2 left and 3 right, as the page is displayed. The flush
    // matters between two calls, because one margin sets the limit of the one opposite it.
    static void setMargin(CPDE_POCropDlg& dlg, int side, double value)
    {
        dlg.MarginBox(side)->SetValue(value, 1);
        dlg.FlushTimers();
    }

    // Declared before the script, so the script is destroyed first and the program outlives it.
    ProgramFixture program;
    DialogScript script;
    IPDE_PEDocument* doc = nullptr;
    IReader_PageOrganizeMgr* mgr = nullptr;
    int opened = 0;
};

// ---- Rotate Pages ----

TEST_F(ProgramPageGeometry, RotateTurnsEachPageFromItsOwnRotation)
{
    PageSpec p270, p0, p90, pMinus90;
    p270.rotate = 270;
    p90.rotate = 90;
    pMinus90.rotate = -90;
    p270.hasRotate = p90.hasRotate = pMinus90.hasRotate = true;
    ASSERT_TRUE(open({p270, p0, p90, pMinus90}));
    // Direction 0 adds 90, 1 takes 90 away and 2 adds 180, and the result is brought into 0 to
    // 270: 270 + 90 gives 0, 0 - 90 gives 270. Each case uses a page of its own, so no turn builds
    // on another.
    const struct {
        const char* range;
        int direction;
        int page;
        int rotate;
    } cases[] = {
        {"1", 0, 0, 0},    // 270 clockwise
        {"2", 1, 1, 270},  // 0 counterclockwise
        {"3", 2, 2, 270},  // 90 by 180 degrees
        {"4", 0, 3, 0},    // -90 counts as 270
    };
    for (const auto& c : cases) {
        script.steps.push_back([&](QDialog* d) {
            auto* dlg = dynamic_cast<CPDE_PORotateDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            dlg->RangeEdit()->setText(QString::fromLatin1(c.range));
            dlg->DirectionList()->setCurrentIndex(c.direction);
            DialogScript::findById<QPushButton>(d, 1)->click();
        });
        EXPECT_TRUE(mgr->ShowRotatePagesDialog(nullptr)) << c.range;
        EXPECT_EQ(ownRotate(doc, c.page), c.rotate) << c.range;
    }
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(ProgramPageGeometry, RotateCountsAnInheritedRotationAndTheDisplayedOrientation)
{
    // Both pages inherit Rotate 90: portrait MediaBoxes are shown as landscape.
    ASSERT_TRUE(open({PageSpec {}, PageSpec {}}, 90));
    // Makes sure of the starting point: the page counts as turned by 90 although it has no Rotate
    // entry itself.
    ASSERT_EQ(qx::pdfcore::pageRotation(*doc->GetPDFDocument(), 0), 90);
    ASSERT_TRUE(qx::pdfcore::pageDictionary(*doc->GetPDFDocument(), 0).get("Rotate").isNull());
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_PORotateDlg*>(d);
        dlg->RangeEdit()->setText(QStringLiteral("1-2"));
        // The filter goes by what is displayed. 612 by 792 turned by 90 is 792 wide and 612 high,
        // so neither page passes as portrait.
        dlg->OrientationList()->setCurrentIndex(2);  // "Portrait pages": none
        DialogScript::findById<QPushButton>(d, 1)->click();
        EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
        dlg->OrientationList()->setCurrentIndex(1);  // "Landscape pages": both
        // Both pages pass the landscape filter now, so the range alone keeps page 2 out of it.
        dlg->RangeEdit()->setText(QStringLiteral("1"));
        DialogScript::findById<QPushButton>(d, 1)->click();
    });
    // The queued step hasn't run yet; clearing here means the list below holds just what this
    // dialog reports.
    program.Prompter().clear();
    EXPECT_TRUE(mgr->ShowRotatePagesDialog(nullptr));
    EXPECT_EQ(messages(),
        QStringList {QStringLiteral("No page is selected. Please select appropriate options.")});
    // Turned clockwise from the 90 it shows.
    EXPECT_EQ(ownRotate(doc, 0), 180);
    // The new value has to go on page 1 itself. Changed on the page tree, it would have turned
    // page 2 as well.
    EXPECT_EQ(qx::pdfcore::pageRotation(*doc->GetPDFDocument(), 1), 90);
}

TEST_F(ProgramPageGeometry, RotateFiltersThatLeaveNoPageTurnNothing)
{
    ASSERT_TRUE(open(std::vector<PageSpec>(10)));
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_PORotateDlg*>(d);
        // Typed rather than set, so that the parity list is enabled for the range. A list of
        // single pages such as "2,4,6" disables it again.
        typeRange(dlg->RangeEdit(), QStringLiteral("1-10"));
        EXPECT_TRUE(dlg->ParityList()->isEnabled());
        dlg->ParityList()->setCurrentIndex(1);
        // All ten pages are upright and therefore not landscape, so the filters leave nothing to
        // turn whatever the parity.
        dlg->OrientationList()->setCurrentIndex(1);
        DialogScript::findById<QPushButton>(d, 1)->click();
        EXPECT_TRUE(d->isVisible());
        typeRange(dlg->RangeEdit(), QStringLiteral("2,4,6"));
        EXPECT_FALSE(dlg->ParityList()->isEnabled());
        d->reject();
    });
    program.Prompter().clear();
    EXPECT_FALSE(mgr->ShowRotatePagesDialog(nullptr));
    // One message for the refused OK and none for the cancel that follows.
    EXPECT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().value(0).startsWith(QLatin1String("No page is selected")));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ownRotate(doc, i), 0);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(ProgramPageGeometry, RotateButtonTurnsTheOddPagesCounterclockwise)
{
    ASSERT_TRUE(open(std::vector<PageSpec>(6)));
    script.steps.push_back([](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_PORotateDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->DirectionList()->itemText(1), QStringLiteral("Counterclockwise 90 degrees"));
        // The range comes first, because the parity list can be used only after a range that
        // allows it.
        typeRange(dlg->RangeEdit(), QStringLiteral("1-6"));
        dlg->DirectionList()->setCurrentIndex(1);
        // Pins down what index 2 stands for before it is chosen, so a reordered list fails here
        // and not in the rotations below.
        ASSERT_EQ(dlg->ParityList()->itemText(2), QStringLiteral("Odd pages"));
        dlg->ParityList()->setCurrentIndex(2);
        DialogScript::findById<QPushButton>(d, 1)->click();
    });
    clickPagesButton("RotatePage");
    // The button itself returns nothing to check, so an empty queue is the proof that the dialog
    // opened.
    EXPECT_TRUE(script.steps.empty());
    // Pages 1, 3 and 5 have indexes 0, 2 and 4. Each goes from 0 by 90 counterclockwise to 270.
    const int expected[] = {270, 0, 270, 0, 270, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(qx::pdfcore::pageRotation(*doc->GetPDFDocument(), i), expected[i]) << i;
    EXPECT_TRUE(doc->IsModified());
}

// ---- The crop tool ----

TEST_F(ProgramPageGeometry, CropToolDragAndEnterCropsThePageThatSavesAndRendersCropped)
{
    ASSERT_TRUE(program.Start());
    const QString path = program.MakePdf(3, QStringLiteral("crop.pdf"));
    ASSERT_TRUE(program.Open(path));
    doc = program.ActiveView()->GetDocFacade();
    CPDE_POCropToolHandler* tool = cropTool();
    ASSERT_NE(tool, nullptr);
    clickPagesButton("CropPage");
    ASSERT_EQ(program.Host()->GetCurrentTool(), tool);
    // Half size: a pixel is two points, so the dragged edges fall on whole points.
    program.ActiveView()->SetZoom(1, 0.5);
    // The points below are worked out from the view's layout, so the new zoom has to be in place
    // first.
    program.WaitForRendering();

    // ClientPoint takes page coordinates, whose y grows upwards. The drag runs from the upper left
    // corner (40, 360) to the lower right one (260, 120).
    const QPoint from = program.ClientPoint(0, 40, 360);
    const QPoint to = program.ClientPoint(0, 260, 120);
    // The drag's end has to lie inside the window, or the mouse would not reach the chosen point.
    ASSERT_TRUE(program.PageWindow()->rect().contains(to));
    program.Drag(from, to);
    const Rect selected = tool->SelectionPage();
    // A tolerance of two points is one pixel at this zoom.
    EXPECT_TRUE(near(selected, {40, 120, 260, 360}, 2)) << text(selected);
    program.WaitForRendering();

    POMargins shown;
    bool previewed = false;
    script.steps.push_back([&](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POCropDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        shown = dlg->Margins(0);
        previewed =
            dlg->Preview() && dlg->Preview()->BoxesShown() && !dlg->Preview()->GetBitmap().isNull();
        // The guides belong to the open dialog; they are checked again after it has closed, when
        // they must be gone.
        EXPECT_TRUE(tool->GuidesVisible());
        EXPECT_FALSE(dlg->ReadOut()->text().isEmpty());
        DialogScript::findById<QPushButton>(d, 1)->click();
    });
    // Enter opens the dialog on the selection. The step closes it before Key returns, so its
    // results can be read right after.
    program.Key(Qt::Key_Return);
    ASSERT_TRUE(script.steps.empty()) << "Enter opened the dialog";
    EXPECT_TRUE(previewed);
    // The page is 300 by 400 points. The selection's top edge at 360 leaves 40 above it, and its
    // right edge at 260 leaves 40 beside it.
    EXPECT_NEAR(shown.top, 40, 2);
    EXPECT_NEAR(shown.bottom, 120, 2);
    EXPECT_NEAR(shown.left, 40, 2);
    EXPECT_NEAR(shown.right, 40, 2);
    const Rect crop = ownBox(doc, 0, "CropBox");
    // Compared with the selection as it was actually dragged, not with the intended numbers, so
    // the pixel rounding of the mouse doesn't count and the tolerance can be small.
    EXPECT_TRUE(near(crop, selected, 0.01f)) << text(crop);
    EXPECT_TRUE(ownBox(doc, 1, "CropBox").isEmpty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(tool->SelectionPage().isEmpty());
    EXPECT_FALSE(tool->GuidesVisible());
    // The selection is used up by the crop, but the tool stays active for the next one.
    EXPECT_EQ(program.Host()->GetCurrentTool(), tool);

    // The view shows the cropped page at once.
    program.WaitForRendering();
    IPDE_PageView* pv = doc->GetCurrentDocView()->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    qx::pdfcore::IntRect device;
    pv->GetPageRect(device);
    // Width divided by height is compared because it doesn't depend on the zoom. The uncropped
    // page would give 0.75, the crop gives about 220 / 240, or 0.92.
    EXPECT_NEAR(double(device.width()) / device.height(), crop.width() / crop.height(), 0.02);

    // Save writes to the file that was opened, so the checks below read the same path.
    program.MainFrame()->OnCommand(kCmdFileSave);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    qx::pdfcore::OpenResult reopened = Document::open(path);
    ASSERT_TRUE(reopened.ok());
    Rect saved;
    ReadBoxArray(qx::pdfcore::pageDictionary(reopened.document, 0).get("CropBox"), saved);
    EXPECT_TRUE(near(saved, crop, 0.01f)) << text(saved);
    const QImage ours = qx::test::renderOurs(path, 0, 72);
    EXPECT_NEAR(ours.width(), crop.width(), 1.5);
    EXPECT_NEAR(ours.height(), crop.height(), 1.5);
    expectRenderedAlike(path, 0);
}

TEST_F(ProgramPageGeometry, CropToolSelectionRules)
{
    ASSERT_TRUE(program.OpenPdf(4));
    doc = program.ActiveView()->GetDocFacade();
    mgr = program.Host()->GetPOMgr();
    CPDE_POCropToolHandler* tool = cropTool();
    clickPagesButton("CropPage");
    ASSERT_EQ(program.Host()->GetCurrentTool(), tool);
    program.ActiveView()->SetZoom(1, 0.5);
    program.WaitForRendering();

    // Enter without a selection does nothing.
    program.Key(Qt::Key_Return);
    ProgramFixture::ProcessEvents();
    // shown lists the dialogs that have appeared. An empty list proves that Enter opened none.
    EXPECT_TRUE(script.shown.isEmpty());

    // A drag across the gap into the next page stops at the bottom of the first.
    const QPoint from = program.ClientPoint(0, 100, 200);
    const QPoint to = program.ClientPoint(1, 200, 300);
    ASSERT_TRUE(program.PageWindow()->rect().contains(to));
    // The drag starts at y 200 on page 1 and ends on page 2. The selection's lower edge is held at
    // 0, the bottom of page 1, while its right edge still follows the mouse to 200.
    program.Drag(from, to);
    Rect r = tool->SelectionPage();
    EXPECT_NEAR(r.y0, 0, 3) << text(r);
    EXPECT_NEAR(r.y1, 200, 3) << text(r);
    EXPECT_NEAR(r.x1, 200, 3) << text(r);

    // Zooming keeps the selection on the same part of the page.
    program.ActiveView()->SetZoom(1, 0.8);
    program.WaitForRendering();
    // Repaints at once, so that the selection's device rectangle is brought up to date with the
    // new zoom before it is read.
    program.PageWindow()->repaint();
    EXPECT_TRUE(near(tool->SelectionPage(), r, 0.01f));
    IPDE_PageView* pv = doc->GetCurrentDocView()->GetPageView(0);
    qx::pdfcore::IntRect expected;
    pv->PageRectToDevice(r, &expected);
    const qx::pdfcore::IntRect device = tool->SelectionDevice();
    // The four differences are added up, which allows about one pixel of rounding for each edge.
    EXPECT_LE(std::abs(device.x0 - expected.x0) + std::abs(device.y0 - expected.y0) +
            std::abs(device.x1 - expected.x1) + std::abs(device.y1 - expected.y1),
        4);

    // Rotating or deleting pages clears it.
    const IReader_PageOrganizeMgr::PageList last {3};
    mgr->RotatePages(doc, &last, 0);
    EXPECT_TRUE(tool->SelectionPage().isEmpty());
    program.WaitForRendering();
    // The rotation removed the selection, so the deletion needs a new one to clear.
    program.Drag(program.ClientPoint(0, 50, 350), program.ClientPoint(0, 150, 250));
    ASSERT_FALSE(tool->SelectionPage().isEmpty());
    CPDE_POMgr::DeletePagesDirect(doc, {3});
    EXPECT_TRUE(tool->SelectionPage().isEmpty());

    // A double-click outside any selection opens the dialog on the whole page.
    program.WaitForRendering();
    POMargins margins {1, 1, 1, 1};
    script.steps.push_back([&](QDialog* d) {
        auto* dlg = dynamic_cast<CPDE_POCropDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        margins = dlg->Margins(0);
        d->reject();
    });
    const QPoint inside = program.ClientPoint(0, 150, 200);
    // The deletion left no selection, so the dialog starts from the whole page and all four
    // margins are close to 0.
    program.DoubleClick(inside);
    EXPECT_TRUE(script.steps.empty());
    EXPECT_NEAR(margins.top, 0, 1.5);
    EXPECT_NEAR(margins.bottom, 0, 1.5);
    EXPECT_NEAR(margins.left, 0, 1.5);
    EXPECT_NEAR(margins.right, 0, 1.5);
    EXPECT_TRUE(ownBox(doc, 0, "CropBox").isEmpty()) << "cancel crops nothing";
}

// ---- The crop dialog ----

TEST_F(ProgramPageGeometry, CropMarginsFollowTheRotationAndFallBackWhereTheyDoNotFit)
{
    PageSpec turned;
    turned.rotate = 90;
    turned.hasRotate = true;
    PageSpec narrow;
    narrow.media = {0, 0, 590, 792};
    ASSERT_TRUE(open({turned, PageSpec {}, narrow}));

    // Rotate 90: a top margin of 36 moves the CropBox's left edge.
    script.steps.push_back(cropStep([](CPDE_POCropDlg& dlg) {
        dlg.RangeEdit()->setText(QStringLiteral("1"));
        setMargin(dlg, 0, 36);
    }));
    ASSERT_TRUE(mgr->CropPages(nullptr));
    // Turned by 90 degrees, the page shows its left edge at the top. The 36 points taken off the
    // displayed top therefore move x0 from 0 to 36.
    EXPECT_TRUE(near(ownBox(doc, 0, "CropBox"), {36, 0, 612, 792}, 0.01f))
        << text(ownBox(doc, 0, "CropBox"));
    // The manager's dialog put the previous tool back.
    EXPECT_NE(program.Host()->GetCurrentTool(), cropTool());

    // 300 and 300 fit the 612-wide page 2 (maximum 302), not the 590-wide page 3.
    double maxLeft = 0;
    script.steps.push_back(cropStep([&](CPDE_POCropDlg& dlg) {
        typeRange(dlg.RangeEdit(), QStringLiteral("2-3"));
        dlg.FlushTimers();
        // The limits come from the previewed page. With page 2 in the preview, 300 on each side is
        // accepted although page 3 is too narrow for it.
        dlg.PageBox()->SetValue(2, 1);
        dlg.FlushTimers();
        // The margins start from the previewed page's boxes: page 1 is cropped already.
        dlg.ZeroButton()->click();
        setMargin(dlg, 2, 300);
        setMargin(dlg, 3, 300);
        // 612 less the right margin of 300 leaves 312, and 10 points of page have to remain, which
        // gives 302.
        maxLeft = dlg.MarginBox(2)->GetMaximum();
    }));
    ASSERT_TRUE(mgr->CropPages(nullptr));
    EXPECT_DOUBLE_EQ(maxLeft, 302);
    // 612 - 300 puts the right edge at 312, so a strip 12 points wide is left.
    EXPECT_TRUE(near(ownBox(doc, 1, "CropBox"), {300, 0, 312, 792}, 0.01f))
        << text(ownBox(doc, 1, "CropBox"));
    // On page 3 the right edge would be 590 - 300 = 290, left of the left edge at 300. The page
    // gets its full box instead of an inverted one.
    EXPECT_TRUE(near(ownBox(doc, 2, "CropBox"), {0, 0, 590, 792}, 0.01f))
        << text(ownBox(doc, 2, "CropBox"));
}

TEST_F(ProgramPageGeometry, CropConstrainedProportionsSetAllFourMargins)
{
    ASSERT_TRUE(open({PageSpec {}}));
    double maxima[4] = {};
    script.steps.push_back(cropStep([&](CPDE_POCropDlg& dlg) {
        dlg.ConstrainCheck()->click();
        // Only the bottom margin is set; with the proportions constrained the other three have to
        // take the same value.
        setMargin(dlg, 1, 50);
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(dlg.MarginBox(i)->GetValue(), 50) << i;
            maxima[i] = dlg.MarginBox(i)->GetMaximum();
        }
    }));
    ASSERT_TRUE(mgr->CropPages(nullptr));
    // Opposite margins grow together, so each may take half the side less 5, leaving 10 points:
    // 792 / 2 - 5 is 391 and 612 / 2 - 5 is 301.
    EXPECT_DOUBLE_EQ(maxima[0], 391);
    EXPECT_DOUBLE_EQ(maxima[1], 391);
    EXPECT_DOUBLE_EQ(maxima[2], 301);
    EXPECT_DOUBLE_EQ(maxima[3], 301);
    EXPECT_TRUE(near(ownBox(doc, 0, "CropBox"), {50, 50, 562, 742}, 0.01f));
}

TEST_F(ProgramPageGeometry, CropWhiteMarginsFitAllFourBoxesToTheContent)
{
    // Three pages: a rectangle from 100.5 to 300.5 across and 100 to 400 up, one close to the
    // lower left corner, and an empty page.
    ASSERT_TRUE(openBytes(ProgramFixture::PdfBytesOf(
        {"0 0 1 rg 100.5 100 200 300 re f", "0 0 1 rg 2 3 100 100 re f", ""}, "[0 0 612 792]")));
    script.steps.push_back(cropStep([](CPDE_POCropDlg& dlg) {
        dlg.RangeEdit()->setText(QStringLiteral("1-3"));
        dlg.WhiteCheck()->click();
        // The margins are worked out from the content for each page, so the controls for setting
        // them by hand are switched off.
        EXPECT_FALSE(dlg.ZeroButton()->isEnabled());
        EXPECT_FALSE(dlg.MarginBox(0)->GetEdit()->isEnabled());
    }));
    ASSERT_TRUE(mgr->CropPages(nullptr));
    // The content is widened to whole points and then by 10 on each side: 100.5 to 300.5 becomes
    // 100 to 301 and then 90 to 311. On page 2 the lower edges 2 and 3 would fall below 0 and stop
    // there, and the upper ones become 112 and 113. The empty page keeps its full size.
    const Rect expected[3] = {{90, 90, 311, 410}, {0, 0, 112, 113}, {0, 0, 612, 792}};
    for (int page = 0; page < 3; ++page) {
        for (const char* key : {"CropBox", "ArtBox", "TrimBox", "BleedBox"})
            EXPECT_TRUE(near(ownBox(doc, page, key), expected[page], 0.01f))
                << page << " " << key << " " << text(ownBox(doc, page, key));
    }
    program.MainFrame()->OnCommand(kCmdFileSave);
    ProgramFixture::ProcessEvents();
    const QString path = doc->GetFilePath(1, 1);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // Pages 1 and 2 are the two that were really cut. They are compared in the saved file, not in
    // the open document.
    expectRenderedAlike(path, 0);
    expectRenderedAlike(path, 1);
}

TEST_F(ProgramPageGeometry, CropCutsTheOtherBoxesToTheNewCropBox)
{
    ASSERT_TRUE(open({PageSpec {}}, 0, [](Document& d) {
        Object page = qx::pdfcore::pageDictionary(d, 0);
        const auto box = [&](float a, float b, float c, float e) {
            Object arr = Object::newArray(d);
            for (float v : {a, b, c, e})
                arr.append(Object::real(v));
            return arr;
        };
        page.set("ArtBox", box(0, 0, 612, 792));
        // This TrimBox is a strip only 55 points wide, chosen so that little of it lies inside the
        // new CropBox.
        page.set("TrimBox", box(0, 0, 55, 792));
    }));
    script.steps.push_back(cropStep([](CPDE_POCropDlg& dlg) {
        // Margins for the CropBox only.
        for (int side = 0; side < 4; ++side)
            setMargin(dlg, side, 50);
    }));
    ASSERT_TRUE(mgr->CropPages(nullptr));
    const Rect crop {50, 50, 562, 742};
    EXPECT_TRUE(near(ownBox(doc, 0, "CropBox"), crop, 0.01f)) << text(ownBox(doc, 0, "CropBox"));
    EXPECT_TRUE(near(ownBox(doc, 0, "ArtBox"), crop, 0.01f)) << text(ownBox(doc, 0, "ArtBox"));
    // Cut to the CropBox, the strip would run from 50 to 55 and be only 5 points wide. The whole
    // CropBox is expected in its place.
    EXPECT_TRUE(near(ownBox(doc, 0, "TrimBox"), crop, 0.01f)) << text(ownBox(doc, 0, "TrimBox"));
}

TEST_F(ProgramPageGeometry, CropEvenPagesAndACancelKeepWhatWasDone)
{
    ASSERT_TRUE(open(std::vector<PageSpec>(10)));
    script.steps.push_back(cropStep([](CPDE_POCropDlg& dlg) {
        typeRange(dlg.RangeEdit(), QStringLiteral("1-6"));
        ASSERT_TRUE(dlg.FilterList()->isEnabled());
        // Entry 1 stands for the even pages. Within 1-6 these are pages 2, 4 and 6, with indexes
        // 1, 3 and 5, and pages 8 and 10 stay uncropped because they are outside the range.
        dlg.FilterList()->setCurrentIndex(1);
        setMargin(dlg, 0, 36);
    }));
    ASSERT_TRUE(mgr->CropPages(nullptr));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(!ownBox(doc, i, "CropBox").isEmpty(), i == 1 || i == 3 || i == 5) << i;

    // A cancel after page 3 of 10.
    ASSERT_TRUE(open(std::vector<PageSpec>(10)));
    // Set up before the crop starts, since its timer has to run while the operation is going on.
    // The blank at the end makes sure the number is 3 and not just one that begins with 3.
    ProgressWatch watch(QStringLiteral("Cropping page 3 "));
    script.steps.push_back(cropStep([](CPDE_POCropDlg& dlg) {
        typeRange(dlg.RangeEdit(), QStringLiteral("1-10"));
        setMargin(dlg, 0, 36);
    }));
    program.Prompter().clear();
    // The call still answers true: the dialog was accepted, and the pages done before the cancel
    // count.
    ASSERT_TRUE(mgr->CropPages(nullptr));
    // The cancel pressed during page 3 takes effect after that page, so indexes 0 to 2 are cropped
    // and stay so, and the other seven are untouched.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(!ownBox(doc, i, "CropBox").isEmpty(), i < 3) << i;
    EXPECT_TRUE(watch.texts.contains(QStringLiteral("Cropping page 1  (10 pages left)")))
        << watch.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages(), QStringList {QStringLiteral("The operation is canceled by user.")});
    EXPECT_TRUE(doc->IsModified());
}

}  // namespace
