// The annotation select tool "Annot" in the running program: a marquee over two squares selects
// both and focuses the first, a drag moves one, Delete removes the selection, Edit > Undo brings
// it back; the marquee is cut at the page edge, Control adds to the selection, a click without a
// move selects nothing, switching to another application completes a running marquee, cropping
// the page clears the selection, and a locked selection switches the format tools off.
#include "program_fixture.h"

#include "undo_steps.h"

#include "../annot/markup/comment_handler_fixture.h"

#include "annot/annot_module.h"
#include "annot/annot_props.h"
#include "annot/select_tool.h"
#include "editing/format_tools.h"
#include "editing/undo_impl.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <memory>

namespace {

using qx::annot::test::SquareComment;
using qx::pdfcore::Document;
using qx::pdfcore::IntRect;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Movable squares that count their pop-ups shown and hidden.
class ToolSquares : public qx::annot::test::MovableSquareHandler {
public:
    using MovableSquareHandler::MovableSquareHandler;
    void OnShowPopup(IPDE_PageView*, CPDE_Annot*) override { ++shown; }
    void OnHidePopup(IPDE_PageView*, CPDE_Annot*) override { ++hidden; }
    int shown = 0;
    int hidden = 0;
};

// Two squares on page 1 at (40..100, 200..260) and (160..220, 200..260); `flags` for each.
QString squaresFile(ProgramFixture& program, std::pair<int, int> flags = {0, 0})
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annots = Object::newArray(doc);
    for (double x : {40.0, 160.0}) {
        const int f = x < 100 ? flags.first : flags.second;
        Object square = Object::newDictionary(doc);
        square.set("Type", Object::name("Annot"));
        square.set("Subtype", Object::name("Square"));
        Object rect = Object::newArray(doc);
        for (double v : {x, 200.0, x + 60, 260.0})
            rect.append(Object::real(v));
        square.set("Rect", rect);
        square.set("C", Object::newArray(doc));
        if (f)
            square.set("F", Object::integer(f));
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

class ProgramAnnotSelectTool : public ::testing::Test {
protected:
    void start(std::pair<int, int> flags = {0, 0})
    {
        const QString path = squaresFile(program, flags);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(program.Start());
        host = program.Host();
        handler = std::make_unique<ToolSquares>(host, "Square");
        GetBaseAnnotInterface(host)->RegisterAnnotHandler(handler.get());
        ASSERT_TRUE(program.Open(path));
        program.ActiveView()->SetZoom(1, 0.5);
        ASSERT_TRUE(program.WaitForRendering());
        host->SetCurrentToolByName(QByteArrayLiteral("Annot"), 0);
        doc = program.ActiveView()->GetDocFacade();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(squares(doc).size(), 2u);
        pv = squares(doc)[0]->GetPage()->GetPageViewOfDocView(doc->GetCurrentDocView());
        ASSERT_NE(pv, nullptr);
        auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host));
        ASSERT_NE(module, nullptr);
        tool = module->GetSelectTool();
        ASSERT_EQ(host->GetCurrentTool(), tool);
    }
    void TearDown() override { program.Stop(); }

    // A press at `from` and moves to each point, the left button held; no release.
    void pressAndMove(const QPoint& from, std::initializer_list<QPoint> points)
    {
        // Sent directly: QTest would turn a press soon after a release into a double click.
        QWidget* window = program.PageWindow();
        QMouseEvent press(QEvent::MouseButtonPress, from, window->mapToGlobal(from), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        for (const QPoint& pt : points) {
            QMouseEvent move(QEvent::MouseMove, pt, window->mapToGlobal(pt), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &move);
            ProgramFixture::ProcessEvents();
        }
    }
    void release(const QPoint& pt)
    {
        QWidget* window = program.PageWindow();
        QMouseEvent up(QEvent::MouseButtonRelease, pt, window->mapToGlobal(pt), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &up);
        ProgramFixture::ProcessEvents();
    }
    QPoint at(float x, float y) const { return program.ClientPoint(0, x, y); }

    // The handler outlives the program, which releases the objects it made.
    std::unique_ptr<ToolSquares> handler;
    ProgramFixture program;
    CPE_AppImpl* host = nullptr;
    IPDE_PEDocument* doc = nullptr;
    IPDE_PageView* pv = nullptr;
    CPDE_AnnotSelectToolHandler* tool = nullptr;
};

TEST_F(ProgramAnnotSelectTool, AMarqueeSelectsBothADragMovesDeleteRemovesAndUndoRestores)
{
    start();
    EXPECT_TRUE(tool->KeepOnDocumentSwitch());
    std::vector<SquareComment*> found = squares(doc);
    program.Drag(at(20, 290), at(240, 180));
    EXPECT_EQ(doc->CountSelectedAnnots(), 2);
    EXPECT_EQ(found[0]->IsSelected(), 1);
    EXPECT_EQ(found[1]->IsSelected(), 1);
    EXPECT_EQ(doc->GetFocusAnnot(), found[0]) << "the first one met gets the focus";
    EXPECT_FALSE(tool->IsTracking());

    // A drag by the body of one moves the selection through the dispatcher.
    const qx::pdfcore::Rect before = found[0]->GetRect();
    program.Drag(at(70, 230), at(70, 150));
    ProgramFixture::ProcessEvents();
    EXPECT_NEAR(found[0]->GetRect().y0, before.y0 - 80, 3);
    CMainFrame* frame = program.MainFrame();
    ASSERT_TRUE(frame->IsCommandEnabled(kCmdEditUndo));
    frame->OnCommand(kCmdEditUndo);
    EXPECT_NEAR(found[0]->GetRect().y0, before.y0, 0.01);

    // Delete takes the marquee's selection away; one undo step brings both back.
    program.Drag(at(20, 290), at(240, 180));
    ASSERT_EQ(doc->CountSelectedAnnots(), 2);
    program.Key(Qt::Key_Delete);
    ProgramFixture::ProcessEvents();
    EXPECT_TRUE(squares(doc).empty());
    frame->OnCommand(kCmdEditUndo);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(squares(doc).size(), 2u);
}

TEST_F(ProgramAnnotSelectTool, TheMarqueeIsCutAtThePageAndClicksAndControlChangeTheSelection)
{
    start();
    IntRect page;
    pv->GetPageRect(page);
    std::vector<SquareComment*> found = squares(doc);

    // Beyond the left and top edges the rectangle stops at the page; the drag mark follows it.
    pressAndMove(at(130, 230), {QPoint(page.x0 - 40, page.y0 - 40)});
    ASSERT_TRUE(tool->IsTracking());
    EXPECT_EQ(tool->MarqueeRect().x0, page.x0);
    EXPECT_EQ(tool->MarqueeRect().y0, page.y0);
    auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host));
    EXPECT_EQ(module->GetHandlerMgr()->DragMark().GetPageView(), pv);
    release(QPoint(page.x0 - 40, page.y0 - 40));
    EXPECT_EQ(found[0]->IsSelected(), 1);
    EXPECT_EQ(found[1]->IsSelected(), 0);
    EXPECT_TRUE(module->GetHandlerMgr()->DragMark().Outline().isEmpty());

    // Control adds the right one.
    program.Drag(at(150, 290), at(240, 180), Qt::ControlModifier);
    EXPECT_EQ(doc->CountSelectedAnnots(), 2);

    // A click on empty page space without a move selects nothing and clears the rest.
    program.Click(at(300, 500));
    EXPECT_EQ(doc->CountSelectedAnnots(), 0);
    EXPECT_FALSE(tool->IsTracking());
}

TEST_F(ProgramAnnotSelectTool, LeavingTheApplicationCompletesAMarquee)
{
    start();
    pressAndMove(at(20, 290), {at(120, 240), at(240, 180)});
    ASSERT_TRUE(tool->IsTracking());
    host->FireActivateApp(0);
    EXPECT_FALSE(tool->IsTracking());
    EXPECT_EQ(doc->CountSelectedAnnots(), 2);
    release(at(240, 180));
}

TEST_F(ProgramAnnotSelectTool, ChangingAPagesBoxesClearsTheSelection)
{
    start();
    program.Drag(at(20, 290), at(240, 180));
    ASSERT_EQ(doc->CountSelectedAnnots(), 2);
    const qx::pdfcore::Rect crop {0, 0, 400, 500};
    ASSERT_TRUE(doc->SetPageBoxes(0, nullptr, &crop));
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(doc->CountSelectedAnnots(), 0);

    // The page organizer's notice before the change is what clears it.
    IPDE_PEPage* page = doc->GetPage(0);
    if (!page->IsParsed())
        page->ParsePage();
    IPDE_PageView* view = page->GetPageViewOfDocView(doc->GetCurrentDocView());
    ASSERT_NE(view, nullptr);
    IntRect box;
    view->GetPageRect(box);
    GetBaseAnnotInterface(host)->SelectAnnotsInRect(view, box);
    ASSERT_EQ(doc->CountSelectedAnnots(), 2);
    host->FireWillChangePage(doc, 0, nullptr, nullptr);
    EXPECT_EQ(doc->CountSelectedAnnots(), 0);
}

TEST_F(ProgramAnnotSelectTool, ALockedSelectionSwitchesTheFormatToolsOff)
{
    start({kAnnotFlagPrint | kAnnotFlagLocked, kAnnotFlagPrint | kAnnotFlagLocked});
    IPDE_PropertyTools* property = GetPropertyTools(host);
    ASSERT_NE(property, nullptr);
    property->SetEnabled(1);
    program.Drag(at(20, 290), at(240, 180));
    ASSERT_EQ(doc->CountSelectedAnnots(), 2);
    EXPECT_FALSE(property->IsEnabled());
}

TEST_F(ProgramAnnotSelectTool, HidingAPageViewHidesThePopupsOfItsAnnotations)
{
    start();
    handler->shown = handler->hidden = 0;
    host->FirePageInvisible(pv);
    EXPECT_EQ(handler->hidden, 2);
    host->FirePageVisible(pv);
    EXPECT_EQ(handler->shown, 2);
}

// The last step of the document's undo stack.
IPDE_UndoItem* lastStep(IPDE_App* app, IPDE_PEDocument* doc)
{
    auto* undo = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(app));
    CPDE_DocUndoData* record = undo ? undo->GetDocData(doc) : nullptr;
    CPDE_DocUndo* stack = record ? record->documentStack : nullptr;
    return stack && stack->position() > 0 ? stack->itemAt(stack->position() - 1) : nullptr;
}

TEST_F(ProgramAnnotSelectTool, LockingRecordsOnlyTheChangedOnesInOneLockGroup)
{
    start({kAnnotFlagPrint | kAnnotFlagLocked, kAnnotFlagPrint});
    std::vector<SquareComment*> found = squares(doc);
    auto* module = dynamic_cast<CPDE_AnnotModule*>(GetBaseAnnotInterface(host));
    CPDE_AnnotPropertySrc* source = module->GetPropertySource();
    ASSERT_NE(GetPropertyBox(host), nullptr);
    EXPECT_EQ(GetPropertyBox(host)->GetSourceForType(0), source) << "registered for type 0";
    program.Drag(at(20, 290), at(240, 180));
    ASSERT_EQ(doc->CountSelectedAnnots(), 2);
    EXPECT_EQ(source->IsLocked(), 1);
    QList<QByteArray> keys;
    EXPECT_EQ(source->GetKinds(keys), 1) << "two squares give one key";
    EXPECT_EQ(keys.value(0), QByteArray("Square "));
    QString title;
    source->GetCaption(title, {});
    EXPECT_EQ(title, QStringLiteral("Annotation Properties"));
    source->GetCaption(title, "Square ");
    EXPECT_EQ(title, QStringLiteral("Square Properties"));

    module->GetPropertyNotify()->OnLockChanged(1);
    EXPECT_TRUE(found[1]->GetFlags() & kAnnotFlagLocked);
    EXPECT_EQ(found[1]->GetFlags() & kAnnotFlagPrint, kAnnotFlagPrint) << "other bits stay";
    EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QStringLiteral("Lock"));
    auto* group = dynamic_cast<CPDE_GroupUndoItem*>(lastStep(host, doc));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->CountItems(), 1) << "the locked one records nothing";

    IPDE_Undo* undo = GetUndoInterface(host);
    undo->Undo(doc);
    EXPECT_FALSE(found[1]->GetFlags() & kAnnotFlagLocked);
    EXPECT_TRUE(found[0]->GetFlags() & kAnnotFlagLocked);
    undo->Redo(doc);
    EXPECT_TRUE(found[1]->GetFlags() & kAnnotFlagLocked);

    // Unlocking both is one group of two; undo for a vanished annotation changes nothing else.
    module->GetPropertyNotify()->OnLockChanged(0);
    group = dynamic_cast<CPDE_GroupUndoItem*>(lastStep(host, doc));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->CountItems(), 2);
    EXPECT_EQ(found[0]->GetFlags() & kAnnotFlagLocked, 0);
    doc->ClearSelectedAnnots();
    IPDE_PEPage* page = found[0]->GetPage();
    const Object dict = found[1]->GetAnnotDict();
    ASSERT_TRUE(GetBaseAnnotInterface(host)->DeleteAnnot(found[1]));
    EXPECT_EQ(page->FindAnnotByDict(dict), nullptr);
    group->GetItem(1)->Undo();
    ASSERT_EQ(squares(doc).size(), 1u);
    EXPECT_EQ(squares(doc)[0]->GetFlags() & kAnnotFlagLocked, 0);
    EXPECT_TRUE(doc->IsModified());
    group->GetItem(0)->Undo();
    EXPECT_TRUE(squares(doc)[0]->GetFlags() & kAnnotFlagLocked) << "the first one's step";
}

}  // namespace
