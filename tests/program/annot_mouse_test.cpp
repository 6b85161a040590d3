// Mouse input on comments in the running program with the hand tool: a click selects with the
// red focus outline, Shift-click extends, Undo is off while the button is down, a drag moves the
// comment, and the saved file passes qpdf. A signature field deleted under the pointer.
#include "program_fixture.h"

#include "pdf_objects.h"

#include "../annot/markup/comment_handler_fixture.h"

#include "annot/annot_module.h"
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
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QAction>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using qx::annot::test::SquareComment;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

using MovableSquares = qx::annot::test::MovableSquareHandler;

// Writes two squares of 60 by 60 points, in x 40 to 100 and 160 to 220, both in y 200 to 260.
// Their centres, (70, 230) and (190, 230), are the click points of the test below, and the left
// one comes first in Annots. Returns an empty path if the base PDF cannot be opened.
QString squaresFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annots = Object::newArray(doc);
    for (double x : {40.0, 160.0}) {
        Object square = Object::newDictionary(doc);
        square.set("Type", Object::name("Annot"));
        square.set("Subtype", Object::name("Square"));
        Object rect = Object::newArray(doc);
        for (double v : {x, 200.0, x + 60, 260.0})
            rect.append(Object::real(v));
        square.set("Rect", rect);
        // In PDF an empty C array means no colour, so the file itself gives the squares no red
        // that could be taken for the focus outline.
        square.set("C", Object::newArray(doc));
        square.set("T", Object::textString(QStringLiteral("Ann")));
        annots.append(Object::addIndirect(doc, square));
    }
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/squares.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

std::vector<SquareComment*> squares(IPDE_PEDocument* doc)
{
    return qx::annot::test::squaresOf(doc);
}

TEST(ProgramAnnotMouse, TheHandToolSelectsExtendsAndMovesComments)
{
    ProgramFixture program;
    const QString path = squaresFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();
    auto handler = std::make_unique<MovableSquares>(host, "Square");
    // The module gets a bare pointer and the test keeps ownership, so the handler must outlive
    // program.Stop(). It is registered before Open() so that it is in place when the file's
    // squares become SquareComment objects.
    GetBaseAnnotInterface(host)->RegisterAnnotHandler(handler.get());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    host->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    const std::vector<SquareComment*> found = squares(doc);
    ASSERT_EQ(found.size(), 2u);
    SquareComment* left = found[0];
    SquareComment* right = found[1];
    IPDE_PageView* pv = left->GetPage()->GetPageView(0);
    ASSERT_NE(pv, nullptr);

    // A click selects with the focus: the red outline in the window's picture.
    program.Click(program.ClientPoint(0, 70, 230));
    EXPECT_EQ(doc->CountSelectedAnnots(), 1);
    EXPECT_EQ(left->IsSelected(), 1);
    program.PageWindow()->update();
    ProgramFixture::ProcessEvents();
    qx::pdfcore::IntRect device;
    left->GetDeviceRect(pv, left->GetRect(), &device);
    const QImage shot = program.PageWindow()->grab().toImage();
    // Looks at the left edge halfway up, away from the corners. The mask drops the alpha byte, so
    // only red, green and blue are compared.
    EXPECT_EQ(shot.pixel(device.x0, (device.y0 + device.y1) / 2) & 0xffffff, 0xff0000u);

    program.Click(program.ClientPoint(0, 190, 230), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(doc->CountSelectedAnnots(), 2);
    EXPECT_EQ(right->IsSelected(), 1);
    program.Click(program.ClientPoint(0, 190, 230));
    EXPECT_EQ(doc->CountSelectedAnnots(), 2) << "a plain click on a selected one keeps the rest";

    // Undo is off while the button is down on a comment.
    IPDE_Undo* undo = GetUndoInterface(host);
    ASSERT_NE(undo, nullptr);
    doc->ClearSelectedAnnots();
    const QPoint press = program.ClientPoint(0, 70, 230);
    // Press and release are sent separately so that Undo can be queried in between; both land on
    // one point, so the comment is not dragged.
    QTest::mousePress(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_FALSE(undo->IsEnabled());
    QTest::mouseRelease(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, press);
    EXPECT_TRUE(undo->IsEnabled());

    // A drag moves it.
    const qx::pdfcore::Rect before = left->GetRect();
    program.Drag(press, program.ClientPoint(0, 70, 150));
    ProgramFixture::ProcessEvents();
    const qx::pdfcore::Rect after = left->GetRect();
    // Page y grows upwards, so dragging from 230 down to 150 lowers y0 from 200 to about 120. The
    // margin of 2 allows for the rounding of both ends to whole screen pixels.
    EXPECT_NEAR(after.y0, before.y0 - 80, 2);
    EXPECT_NEAR(after.x0, before.x0, 2);
    // The move is one step of Edit > Undo and Redo.
    CMainFrame* frame = program.MainFrame();
    ASSERT_TRUE(frame->IsCommandEnabled(kCmdEditUndo));
    EXPECT_FALSE(frame->IsCommandEnabled(kCmdEditRedo));
    frame->OnCommand(kCmdEditUndo);
    // Undo has to bring back the old rectangle itself, with no pixel rounding, hence a margin of
    // 0.01 instead of 2.
    EXPECT_NEAR(left->GetRect().y0, before.y0, 0.01);
    EXPECT_TRUE(frame->IsCommandEnabled(kCmdEditRedo));
    QAction* redo = nullptr;
    // The action is found by the command number in its data, and triggering it tests its own
    // wiring, which a direct OnCommand() call bypasses. QAction ignores trigger() while disabled,
    // so the redo also depends on the action's state being up to date.
    for (QAction* action : frame->findChildren<QAction*>())
        if (action->data().toInt() == kCmdEditRedo)
            redo = action;
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(redo->shortcut(), QKeySequence(QKeySequence::Redo));
    redo->trigger();
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(left->GetRect().y0, after.y0, 0.01);

    const QString copy = program.Folder() + QStringLiteral("/moved.pdf");
    program.Prompter().answerSaveFile(copy, 1);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return QFileInfo::exists(copy); }));
    // qpdf exits with 0 only when it finds neither errors nor warnings, so a file it can read but
    // complains about fails too.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);
    program.Stop();
}

// The share of the pixels along a device line that show the grid colour on white.
double gridShare(const QImage& shot, QPoint from, QPoint step, int count)
{
    // A pixel counts only if its colour matches exactly, so blended edges do not. 95 hits in 100
    // give 0.95; a count of 0 gives 0 and fails the caller's check. The caller must keep the whole
    // run inside the picture.
    int hits = 0;
    for (int i = 0; i < count; ++i, from += step)
        if ((shot.pixel(from) & 0xffffff) == (qRgb(127, 127, 255) & 0xffffff))
            ++hits;
    return count ? double(hits) / count : 0;
}

TEST(ProgramAnnotMouse, TheGridStaysUprightOnATurnedPage)
{
    ProgramFixture program;
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    ASSERT_TRUE(opened);
    qx::pdfcore::pageDictionary(opened.document, 0).set("Rotate", Object::integer(90));
    const QString path = program.Folder() + QStringLiteral("/turned.pdf");
    qx::pdfcore::saveToFile(opened.document, path, {});
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(program.Host()));
    ASSERT_NE(module, nullptr);
    CPDE_AnnotGrids* grid = module->GetGrids();
    grid->SetSnapEnabled(1);
    grid->SetEnabled(1);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    // The grid is switched on after the page was first drawn, so the window is painted once more
    // before the picture is taken.
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    std::vector<int> xs;
    std::vector<int> ys;
    ASSERT_TRUE(grid->GetMajorGridLines(pv, &xs, &ys));
    ASSERT_GE(xs.size(), 3u);
    ASSERT_GE(ys.size(), 3u);
    const QImage shot = program.PageWindow()->grab().toImage();
    qx::pdfcore::IntRect page;
    pv->GetPageRect(page);
    // The page may reach beyond the window, so its rectangle is cut to the picture and drawn in by
    // 2 pixels: a page from -40 to 900 in a picture 600 high gives 2 to 598.
    const int top = std::max(page.y0, 0) + 2;
    const int bottom = std::min(page.y1, shot.height()) - 2;
    const int left = std::max(page.x0, 0) + 2;
    const int right = std::min(page.x1, shot.width()) - 2;
    // Whole straight lines across the turned page on the screen.
    EXPECT_GT(gridShare(shot, {xs[1], top}, {0, 1}, bottom - top), 0.9);
    EXPECT_GT(gridShare(shot, {left, ys[1]}, {1, 0}, right - left), 0.9);
    grid->SetEnabled(0);
    grid->SetSnapEnabled(0);
    program.Stop();
}

// An unsigned signature field, the one kind of form field the program deletes (its designer,
// under the select-object tool): clicked, then Delete, Ctrl+Z and Ctrl+Y with the pointer resting
// on it and moving off and back after each; the saved file holds what is left.
TEST(ProgramAnnotMouse, ASignatureFieldDeletedUndoneAndRedoneUnderThePointer)
{
    ProgramFixture program;
    const QString path = program.Folder() + QStringLiteral("/sig.pdf");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Object 4 is form field and widget in one, listed both in the form's Fields and in the
        // page's Annots, so a deletion has to clear two lists. The end of the block closes the
        // file, and so writes it out, before the program opens it.
        file.write(qx::test::pdfFromObjects({
            "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Annots [4 0 R] >>",
            "<< /Type /Annot /Subtype /Widget /FT /Sig /F 4 /P 3 0 R /T (Sig) "
            "/Rect [60 200 180 260] /MK << /BC [0 0 1] /BG [1 1 0.6] >> >>",
        }));
    }
    ASSERT_TRUE(program.Start({path}));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    // Reads both lists afresh at each call: annotations on the page first, form fields second. A
    // result such as (0, 1) would mean a field left behind in the form without its widget.
    auto fields = [&] {
        const Document& pdf = *doc->GetPDFDocument();
        return std::make_pair(qx::pdfcore::pageDictionary(pdf, 0).get("Annots").size(),
            qx::pdfcore::catalog(pdf).get("AcroForm").get("Fields").size());
    };
    const QPoint on = program.ClientPoint(0, 120, 230);
    // Run after each change so that mouse handling meets a field that has just vanished or come
    // back. It ends on the field's centre, ready for the next click.
    auto wiggle = [&] {
        for (const QPoint& p : {on + QPoint(3, 0), on + QPoint(90, -60), on + QPoint(1, 0), on})
            program.MoveMouse(p);
        ProgramFixture::ProcessEvents();
    };
    program.Host()->SetCurrentToolByName("Annot", 0);
    program.MoveMouse(on);
    program.Click(on);
    ProgramFixture::ProcessEvents();
    // The Delete key is meant for the selected field, so a click that missed has to stop the test
    // here and not look like a failed deletion.
    ASSERT_EQ(doc->CountSelectedAnnots(), 1);
    program.Key(Qt::Key_Delete);
    wiggle();
    EXPECT_EQ(fields(), std::make_pair(0, 0)) << "Delete";
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    wiggle();
    EXPECT_EQ(fields(), std::make_pair(1, 1)) << "Ctrl+Z";
    program.Key(Qt::Key_Y, Qt::ControlModifier);
    wiggle();
    EXPECT_EQ(fields(), std::make_pair(0, 0)) << "Ctrl+Y";
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    wiggle();
    ASSERT_EQ(fields(), std::make_pair(1, 1));
    // Deleted for good, the pointer on its place, then saved.
    program.Click(on);
    ProgramFixture::ProcessEvents();
    program.Key(Qt::Key_Delete);
    wiggle();
    EXPECT_EQ(fields(), std::make_pair(0, 0));
    program.Key(Qt::Key_S, Qt::ControlModifier);
    ProgramFixture::ProcessEvents();
    program.Stop();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // The program has been stopped and the file is opened afresh, so the result comes from the
    // disk and not from the edited document in memory.
    qx::pdfcore::OpenResult saved = Document::open(path);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(qx::pdfcore::pageDictionary(saved.document, 0).get("Annots").size(), 0);
}

}  // namespace
