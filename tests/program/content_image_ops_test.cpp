// Images already on a page, edited with the image-object tool in the running program: a rotation
// drag turns the selection only when released; "Flip Vertical" and "Bring to Front" change what
// the view shows, each one undo step; Save writes the edited page, which reads and renders back
// as shown.
#include "content_edit_session.h"

#include "contentedit/ce_image_tool.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_page_object_commit.h"
#include "editing/undo.h"
#include "editing/undo_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "shell/main_frame.h"
#include "undo_steps.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace content_image_ops {

using qx::pdfcore::ImageObject;
using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;
using qx::test::StartWithImageTool;

// A page of 300 x 400 with, in drawing order: "blue over red" (1 x 2 pixels) at x 60..140,
// y 200..320 (blue above 260); "green" (1 x 1) at x 100..180, y 240..320; a grey square at
// x 120..200, y 220..280.
QString writeImagesPdf(ProgramFixture& program, const QString& name)
{
    qx::pdfcore::test::MiniPdf pdf;
    const std::string blueOverRed("\x00\x00\xff\xff\x00\x00", 6);
    const int im1 = pdf.addStream(blueOverRed,
        "/Type /XObject /Subtype /Image /Width 1 /Height 2 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8");
    const int im2 = pdf.addStream(std::string("\x00\xc0\x00", 3),
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8");
    const int content = pdf.addStream("q 80 0 0 120 60 200 cm /Im1 Do Q\n"
                                      "q 80 0 0 80 100 240 cm /Im2 Do Q\n"
                                      "0.5 g 120 220 80 60 re f\n");
    const int page = pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] "
                             "/Resources << /XObject << /Im1 " +
        std::to_string(im1) + " 0 R /Im2 " + std::to_string(im2) + " 0 R >> >> /Contents " +
        std::to_string(content) + " 0 R >>");
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf.bytes());
    return path;
}

IPDE_PEDocument* activeDocument(ProgramFixture& program)
{
    return qx::test::ActiveDocument(program);
}

IPDE_PageView* pageViewOf(ProgramFixture& program)
{
    return activeDocument(program)->GetCurrentDocView()->GetPageView(0);
}

PageObjectList* pageObjects(ProgramFixture& program)
{
    IPDE_PEDocument* doc = activeDocument(program);
    return qx::contentedit::EditablePageObjects(doc, doc->GetPage(0));
}

// The page's objects as letters in drawing order: b "blue over red", g "green", s the square.
std::string order(ProgramFixture& program)
{
    std::string out;
    for (const auto& o : pageObjects(program)->objects()) {
        if (o->type() != PageObjectType::Image)
            out += 's';
        else
            out +=
                static_cast<const ImageObject&>(*o).xobject.get("Height").toInt() == 2 ? 'b' : 'g';
    }
    return out;
}

ImageObject* imageNamed(ProgramFixture& program, char letter)
{
    const std::string o = order(program);
    const size_t at = o.find(letter);
    return at == std::string::npos ? nullptr
                                   : static_cast<ImageObject*>(pageObjects(program)->at(int(at)));
}

int undoPosition(ProgramFixture& program)
{
    return qx::test::undoStepCount(program.Host(), activeDocument(program));
}

QString undoName(ProgramFixture& program)
{
    return qx::test::nextUndoStepName(program.Host(), activeDocument(program));
}

// The colour the page window shows at a page point, once the page is drawn.
QRgb shownAt(ProgramFixture& program, float x, float y)
{
    program.WaitForRendering();
    return program.PageWindow()->grab().toImage().pixel(program.ClientPoint(0, x, y));
}

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool isBlue(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}
bool isGreen(QRgb c)
{
    return qGreen(c) > 150 && qRed(c) < 60 && qBlue(c) < 60;
}
bool isGrey(QRgb c)
{
    return std::abs(qRed(c) - 128) < 20 && std::abs(qGreen(c) - 128) < 20 &&
        std::abs(qBlue(c) - 128) < 20;
}

// The turn of an image's matrix, in degrees (counter-clockwise positive).
double turnOf(const ImageObject& image)
{
    return std::atan2(image.ctm.b, image.ctm.a) * 180 / M_PI;
}

void moveHeld(ProgramFixture& program, const QPoint& pt)
{
    QWidget* window = program.PageWindow();
    QMouseEvent move(QEvent::MouseMove, pt, window->mapToGlobal(pt), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    ProgramFixture::ProcessEvents();
}

TEST(ProgramContentImageOps, ARotationDragTurnsTheSelectionWhenReleased)
{
    ProgramFixture program;
    CPDE_CE_ImageEditToolHandler* tool =
        StartWithImageTool(program, writeImagesPdf(program, QStringLiteral("images.pdf")));
    ASSERT_NE(tool, nullptr);
    IPDE_PageView* pv = pageViewOf(program);
    ImageObject* image = imageNamed(program, 'b');
    ASSERT_NE(image, nullptr);
    program.Click(program.ClientPoint(0, 70, 210));
    ASSERT_EQ(tool->SelectedObjects(pv), std::vector<PageObject*>({image}));
    const qx::pdfcore::Matrix start = image->ctm;
    const Rect bounds = image->bounds();
    const int steps = undoPosition(program);

    // Grabbed beside the bottom-right handle and carried clockwise round the frame's centre.
    const qx::pdfcore::IntRect f = tool->SelectionFrame(pv);
    const QPoint grab(f.x1 + 5, f.y1);
    ASSERT_EQ(tool->RotationZoneAt(f, grab), 4);
    const QPointF centre(f.x0 + (f.x1 - f.x0) / 2, f.y0 + (f.y1 - f.y0) / 2);
    const QPointF arm = QPointF(grab) - centre;
    auto turned = [&](double degrees) {
        const double t = degrees * M_PI / 180;  // clockwise on the screen, y going down
        return (centre +
            QPointF(arm.x() * std::cos(t) - arm.y() * std::sin(t),
                arm.x() * std::sin(t) + arm.y() * std::cos(t)))
            .toPoint();
    };
    QTest::mouseMove(program.PageWindow(), grab);
    ProgramFixture::ProcessEvents();
    QTest::mousePress(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, grab);
    ProgramFixture::ProcessEvents();
    for (double degrees : {5.0, 15.0, 25.0, 35.0})
        moveHeld(program, turned(degrees));
    // While dragging only the outline turns.
    EXPECT_EQ(image->ctm, start);
    EXPECT_EQ(undoPosition(program), steps);
    const QPoint release = turned(35);
    QTest::mouseRelease(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, release);
    ProgramFixture::ProcessEvents();

    // Released: turned clockwise by the angle between grab and release about the centre, about
    // its own centre, in one step.
    const QPointF to = QPointF(release) - centre;
    const double angle = std::acos((arm.x() * to.x() + arm.y() * to.y()) /
                             (std::hypot(arm.x(), arm.y()) * std::hypot(to.x(), to.y()))) *
        180 / M_PI;
    EXPECT_NEAR(turnOf(*image), -angle, 0.5);
    const Rect now = image->bounds();
    EXPECT_NEAR((now.x0 + now.x1) / 2, (bounds.x0 + bounds.x1) / 2, 0.5);
    EXPECT_NEAR((now.y0 + now.y1) / 2, (bounds.y0 + bounds.y1) / 2, 0.5);
    EXPECT_EQ(undoPosition(program), steps + 1);
    EXPECT_EQ(undoName(program), QStringLiteral("RotatePageObjects"));
    EXPECT_TRUE(activeDocument(program)->IsModified());

    program.MainFrame()->OnCommand(kCmdEditUndo);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(imageNamed(program, 'b')->ctm, start);
}

TEST(ProgramContentImageOps, FlipVerticalAndBringToFrontChangeWhatTheViewShows)
{
    ProgramFixture program;
    CPDE_CE_ImageEditToolHandler* tool =
        StartWithImageTool(program, writeImagesPdf(program, QStringLiteral("images.pdf")));
    ASSERT_NE(tool, nullptr);
    IPDE_PageView* pv = pageViewOf(program);
    ASSERT_EQ(order(program), "bgs");
    ASSERT_TRUE(isBlue(shownAt(program, 70, 310)));
    ASSERT_TRUE(isRed(shownAt(program, 70, 210)));

    // "Flip Vertical" on the first image: red above blue, in the same place.
    ImageObject* image = imageNamed(program, 'b');
    const Rect bounds = image->bounds();
    program.Click(program.ClientPoint(0, 70, 210));
    program.CaptureMenu([&] { program.Click(program.ClientPoint(0, 70, 210), Qt::RightButton); },
        QStringLiteral("Flip &Vertical"));
    EXPECT_EQ(undoName(program), QStringLiteral("FlipImageVertical"));
    EXPECT_LT(image->ctm.d, 0);
    EXPECT_GT(image->ctm.a, 0) << "not mirrored sideways";
    EXPECT_NEAR(image->bounds().x0, bounds.x0, 0.01);
    EXPECT_NEAR(image->bounds().y0, bounds.y0, 0.01);
    EXPECT_NEAR(image->bounds().y1, bounds.y1, 0.01);
    EXPECT_TRUE(isRed(shownAt(program, 70, 310)));
    EXPECT_TRUE(isBlue(shownAt(program, 70, 210)));
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_TRUE(isBlue(shownAt(program, 70, 310)));

    // Green, then (Ctrl) the first image selected; "Bring to Front" puts both above the square
    // in the order they were selected.
    program.Click(program.ClientPoint(0, 170, 300));
    program.Click(program.ClientPoint(0, 70, 210), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(tool->SelectedObjects(pv).size(), 2u);
    ASSERT_TRUE(isGrey(shownAt(program, 130, 230)));
    ASSERT_TRUE(isGreen(shownAt(program, 120, 300)));
    const int steps = undoPosition(program);
    program.CaptureMenu([&] { program.Click(program.ClientPoint(0, 70, 210), Qt::RightButton); },
        QStringLiteral("&Bring to Front"));
    EXPECT_EQ(order(program), "sgb");
    EXPECT_EQ(undoPosition(program), steps + 1);
    EXPECT_EQ(undoName(program), QStringLiteral("SetBackgroundPageObjects"));
    EXPECT_TRUE(isRed(shownAt(program, 130, 230))) << "the first image over the square";
    EXPECT_TRUE(isGreen(shownAt(program, 160, 260))) << "green over the square";
    EXPECT_TRUE(isBlue(shownAt(program, 120, 300))) << "the first image over green";
    program.MainFrame()->OnCommand(kCmdEditUndo);
    EXPECT_EQ(order(program), "bgs");
    EXPECT_TRUE(isGrey(shownAt(program, 130, 230)));
    EXPECT_TRUE(isGreen(shownAt(program, 120, 300)));
    program.MainFrame()->OnCommand(kCmdEditRedo);
    EXPECT_EQ(order(program), "sgb");
}

TEST(ProgramContentImageOps, SaveWritesTheEditedImagePage)
{
    ProgramFixture program;
    const QString path = writeImagesPdf(program, QStringLiteral("edited.pdf"));
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, path);
    ASSERT_NE(tool, nullptr);
    ImageObject* image = imageNamed(program, 'b');
    program.Click(program.ClientPoint(0, 70, 210));
    program.CaptureMenu([&] { program.Click(program.ClientPoint(0, 70, 210), Qt::RightButton); },
        QStringLiteral("Flip &Vertical"));
    program.Drag(program.ClientPoint(0, 70, 210), program.ClientPoint(0, 70, 110));
    ASSERT_EQ(undoName(program), QStringLiteral("MovePageObjs"));
    const qx::pdfcore::Matrix edited = image->ctm;
    ASSERT_LT(edited.d, 0);
    ASSERT_NEAR(image->bounds().y0, 100, 1.5);
    ASSERT_TRUE(tool->HasSelection());

    // Save (the file's own name): the touched page is committed and written.
    ASSERT_TRUE(activeDocument(program)->IsModified());
    ASSERT_TRUE(program.MainFrame()->IsCommandEnabled(kCmdFileSave));
    program.MainFrame()->OnCommand(kCmdFileSave);
    ProgramFixture::ProcessEvents();
    EXPECT_FALSE(activeDocument(program)->IsModified());
    EXPECT_FALSE(tool->HasSelection()) << "no page left to commit";
    qx::test::ExpectCleanFile(path);

    // Opened again: the image is where it was moved, upside down; red shows above blue.
    ASSERT_TRUE(program.Open(path));
    ImageObject* reread = imageNamed(program, 'b');
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(order(program), "bgs");
    EXPECT_NEAR(reread->ctm.d, edited.d, 0.01);
    EXPECT_NEAR(reread->ctm.f, edited.f, 0.01);
    EXPECT_NEAR(reread->ctm.e, edited.e, 0.01);
    EXPECT_TRUE(isRed(shownAt(program, 70, 210)));
    EXPECT_TRUE(isBlue(shownAt(program, 70, 110)));
}

// The green image's horizontal place on page 1 of a saved file.
float greenLeftInFile(const QString& path)
{
    const qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(path);
    if (!opened.document.isOpen())
        return -1;
    const PageObjectList objects = qx::pdfcore::readPageObjects(opened.document, 0);
    for (const auto& o : objects.objects())
        if (o->type() == PageObjectType::Image &&
            static_cast<const ImageObject&>(*o).xobject.get("Height").toInt() == 1)
            return o->ctm.e;
    return -1;
}

TEST(ProgramContentImageOps, EverySaveCommitsTheSavedDocumentsPagesAndKeepsTheOthers)
{
    ProgramFixture program;
    const QString pathA = writeImagesPdf(program, QStringLiteral("a.pdf"));
    const QString pathB = writeImagesPdf(program, QStringLiteral("b.pdf"));
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, pathA);
    ASSERT_NE(tool, nullptr);
    CMainFrame* frame = program.MainFrame();
    IPDE_Tool* hand = program.Host()->GetToolByName("Hand");
    ASSERT_NE(hand, nullptr);
    auto flip = [&] {
        program.Click(program.ClientPoint(0, 70, 210));
        program.CaptureMenu(
            [&] { program.Click(program.ClientPoint(0, 70, 210), Qt::RightButton); },
            QStringLiteral("Flip &Vertical"));
        ASSERT_EQ(undoName(program), QStringLiteral("FlipImageVertical"));
    };
    // The tool touches page 1 of each document; "Hand" is current while the other opens, so
    // nothing releases the first one's page.
    flip();
    IPDE_PEDocument* a = activeDocument(program);
    program.Host()->SetCurrentTool(hand, 1, 0);
    ASSERT_TRUE(program.Open(pathB));
    IPDE_PEDocument* b = activeDocument(program);
    ASSERT_NE(a, b);
    program.Host()->SetCurrentTool(tool, 1, 0);
    ProgramFixture::ProcessEvents();
    flip();
    program.Host()->SetCurrentTool(hand, 1, 0);
    ASSERT_TRUE(tool->HasSelection());
    // Each page's list holds a change not yet written: green 40 points to the right.
    for (IPDE_PEDocument* doc : {a, b}) {
        PageObjectList* list = qx::contentedit::EditablePageObjects(doc, doc->GetPage(0));
        ASSERT_NE(list, nullptr);
        for (const auto& o : list->objects())
            if (o->type() == PageObjectType::Image &&
                static_cast<const ImageObject&>(*o).xobject.get("Height").toInt() == 1)
                o->ctm.e += 40;
    }

    // Saved with "Hand" current: the saved document's page is written first; the other's stays
    // listed and is written at its own save.
    ASSERT_EQ(activeDocument(program), b);
    frame->OnCommand(kCmdFileSave);
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(greenLeftInFile(pathB), 140, 0.01);
    EXPECT_NEAR(greenLeftInFile(pathA), 100, 0.01);
    EXPECT_TRUE(tool->HasSelection()) << "the other document's page is kept";
    frame->ActivateChildFrame(frame->TabFrame(0));
    ProgramFixture::ProcessEvents();
    ASSERT_EQ(activeDocument(program), a);
    ASSERT_TRUE(a->IsModified());
    frame->OnCommand(kCmdFileSave);
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(greenLeftInFile(pathA), 140, 0.01);
    EXPECT_FALSE(tool->HasSelection());
    qx::test::ExpectCleanFile(pathA);
    qx::test::ExpectCleanFile(pathB);
}

}  // namespace content_image_ops
