// The link tools on a document seen through a page view of scale 1: the rubber band and its
// Shift square, the initial entries of a new link ("Rotate" from page and view), the dialog again
// after a cancelled picker, the quadrilateral tool's 45 degree snap and its smallest box.
#include "../../common/dialog_script.h"
#include "../annot_fixture.h"

#include "annot/link/link_annot.h"
#include "annot/link/link_create_dlg.h"
#include "annot/link/link_module.h"
#include "annot/link/link_tools.h"
#include "editing/undo_module.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::IntRect;
using qx::pdfcore::Rect;
using qx::test::DialogScript;

class TurnedDocView : public IPDE_DocView {
public:
    int GetRotation() override { return turns; }
    int turns = 0;
};

// Page space to device pixels at scale 1 on a 792 point high page; the page rectangle is wide
// enough that nothing in these tests is clamped.
class FlatPageView : public IPDE_PageView {
public:
    explicit FlatPageView(IPDE_PEPage* page)
        : m_page(page)
    {}
    IPDE_PEPage* GetPage() override { return m_page; }
    void DeviceRectToPage(int l, int t, int r, int b, Rect& out) override
    {
        out = {float(l), 792.0f - float(b), float(r), 792.0f - float(t)};
    }
    void DevicePointToPage(int x, int y, float* px, float* py) override
    {
        *px = float(x);
        *py = 792.0f - float(y);
    }
    void PagePointToDevice(float x, float y, int* dx, int* dy) override
    {
        *dx = int(x);
        *dy = int(792 - y);
    }
    IntRect& GetPageRect(IntRect& out) override
    {
        out = {-100, -100, 900, 900};
        return out;
    }
    IPDE_DocView* GetDocView() override { return &docView; }
    TurnedDocView docView;

private:
    IPDE_PEPage* m_page;
};

constexpr unsigned kShift = 0x4;

class LinkToolTest : public AnnotTestBase {
protected:
    void addModules() override
    {
        app->SetModuleFactory(qx::host::kRowUndo, &CreateUndoModule);
        app->SetModuleFactory(qx::host::kRowLinkAnnot, &CreateLinkAnnotModule);
    }
    CPDE_LinkAnnotModule* linkModule()
    {
        return dynamic_cast<CPDE_LinkAnnotModule*>(app->GetModuleByName("LinkAnnot"));
    }
    CPDE_LinkAnnot* link(int index = 0) { return dynamic_cast<CPDE_LinkAnnot*>(annot(index)); }
};

TEST_F(LinkToolTest, RubberBandSquaresWithShiftAndAClickMakesNothing)
{
    open({pageWithAnnots("")});
    FlatPageView pv(page());
    CPDE_LinkAnnotRectToolHandler* tool = linkModule()->GetRectTool();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(app->GetToolByName("Rectangle Link Tool"), tool);
    EXPECT_NE(app->GetToolByName("Quadrilateral Link Tool"), nullptr);
    struct Case {
        QPoint to;
        unsigned flags;
        IntRect band;
    };
    for (const Case& c : {Case {{50, 20}, kShift, {10, 10, 20, 20}},
             Case {{-20, 50}, kShift, {-20, 10, 10, 40}}, Case {{50, 20}, 0, {10, 10, 50, 20}}}) {
        ASSERT_TRUE(tool->OnLButtonDown(&pv, 0, {10, 10}));
        EXPECT_TRUE(tool->IsTracking());
        tool->OnMouseMove(&pv, c.flags, c.to);
        EXPECT_EQ(tool->GetRubberBand(), c.band) << c.to.x() << "," << c.to.y();
        // Escape-free ending: a dialog would show; the script cancels it, deleting the link.
        DialogScript script;
        tool->OnLButtonUp(&pv, 0, c.to);
        EXPECT_EQ(script.shown.size(), 1);
        EXPECT_FALSE(tool->IsTracking());
    }
    EXPECT_EQ(page()->CountAnnots(), 0);
    // A press and release without a move makes no link and shows nothing.
    DialogScript script;
    tool->OnLButtonDown(&pv, 0, {30, 30});
    tool->OnLButtonUp(&pv, 0, {30, 30});
    EXPECT_TRUE(script.shown.isEmpty());
    EXPECT_EQ(page()->CountAnnots(), 0);
    // Outside the page the press is not the tool's.
    EXPECT_FALSE(tool->OnLButtonDown(&pv, 0, {950, 10}));
}

TEST_F(LinkToolTest, ANewLinkStartsRedWithRotationAndTheDialogComesBackAfterThePicker)
{
    open({PageSpec {612, 792, {}, "/Rotate 90"}});
    FlatPageView pv(page());
    pv.docView.turns = 1;
    CPDE_LinkAnnotRectToolHandler* tool = linkModule()->GetRectTool();
    DialogScript script;
    int rotation = -1;
    int border = -1;
    BOOL quad = 1;
    COLORREF color = 0;
    script.steps.push_back([&](QDialog* dialog) {
        ASSERT_EQ(page()->CountAnnots(), 1);
        rotation = int(link()->GetAnnotDict().get("Rotate").toInt(-1));
        border = link()->GetBorderWidth();
        quad = link()->HasSingleQuad();
        link()->GetColor(&color);
        // Four highlight choices for a rectangle link; "Go to a page view".
        EXPECT_EQ(DialogScript::findById<QComboBox>(dialog, 6695)->count(), 4);
        DialogScript::findById<QRadioButton>(dialog, 6701)->setChecked(true);
        DialogScript::findById<QPushButton>(dialog, 6706)->click();
    });
    tool->CreateLinkInRect(&pv, {100, 100, 200, 130});
    EXPECT_EQ(rotation, 180);
    EXPECT_EQ(border, 1) << "the dialog applies its own look";
    EXPECT_FALSE(quad);
    EXPECT_EQ(color, 255u);
    ASSERT_EQ(page()->CountAnnots(), 1);
    EXPECT_EQ(doc()->CountSelectedAnnots(), 1);

    // The picker answers "not chosen": the dialog shows again for the same link; cancelled.
    script.steps.push_back([](QDialog* dialog) { dialog->reject(); });
    LinkViewRequest request {doc(), &pv, link()};
    tool->OnPageViewChosen(0, &request, nullptr, nullptr, PDE_ViewDest());
    EXPECT_EQ(
        script.shown, QList<QByteArray>({"CPDE_LinkAnnotDlgCreate", "CPDE_LinkAnnotDlgCreate"}));
    EXPECT_EQ(page()->CountAnnots(), 0);
    // A link gone meanwhile: the answer is ignored.
    tool->OnPageViewChosen(1, &request, doc(), &pv, PDE_ViewDest());
    EXPECT_EQ(script.shown.size(), 2);
}

TEST_F(LinkToolTest, QuadrilateralCornersSnapAndTinyBoxesMakeNothing)
{
    EXPECT_EQ(CPDE_LinkAnnotQuadToolHandler::SnapToAngle({100, 100}, {130, 128}), QPoint(129, 129));
    EXPECT_EQ(CPDE_LinkAnnotQuadToolHandler::SnapToAngle({100, 100}, {130, 103}), QPoint(130, 100));
    EXPECT_EQ(CPDE_LinkAnnotQuadToolHandler::SnapToAngle({100, 100}, {101, 100}), QPoint(101, 100));
    EXPECT_EQ(CPDE_LinkAnnotQuadToolHandler::SnapToAngle({100, 100}, {100, 60}), QPoint(100, 60));

    open({pageWithAnnots("")});
    FlatPageView pv(page());
    CPDE_LinkAnnotQuadToolHandler* tool = linkModule()->GetQuadTool();
    ASSERT_NE(tool, nullptr);
    DialogScript script;
    // With Shift the second corner lands on the diagonal.
    tool->OnLButtonDown(&pv, 0, {100, 100});
    tool->OnLButtonUp(&pv, 0, {100, 100});
    tool->OnLButtonDown(&pv, kShift, {130, 128});
    ASSERT_EQ(tool->GetCorners().size(), 2u);
    EXPECT_EQ(tool->GetCorners()[1], QPointF(129, 792 - 129));
    // Escape abandons the corners.
    EXPECT_EQ(tool->OnKeyDown(Qt::Key_Escape, 0), 0);
    EXPECT_FALSE(tool->IsTracking());
    EXPECT_TRUE(tool->GetCorners().empty());

    // Four corners within 5 pixels: no link, no dialog; the tool is idle again.
    for (const QPoint p : {QPoint(10, 10), QPoint(15, 10), QPoint(15, 15), QPoint(10, 15)}) {
        tool->OnLButtonDown(&pv, 0, p);
        tool->OnLButtonUp(&pv, 0, p);
    }
    EXPECT_EQ(page()->CountAnnots(), 0);
    EXPECT_TRUE(script.shown.isEmpty());
    EXPECT_FALSE(tool->IsTracking());
    // The same point twice adds one corner; a right button cancels.
    tool->OnLButtonDown(&pv, 0, {50, 50});
    tool->OnLButtonDown(&pv, 0, {50, 50});
    EXPECT_EQ(tool->GetCorners().size(), 1u);
    EXPECT_EQ(tool->OnRButtonUp(&pv, 0, {50, 50}), 1);
    EXPECT_FALSE(tool->IsTracking());

    // Deactivating the document abandons a half-drawn quadrilateral.
    tool->OnLButtonDown(&pv, 0, {50, 50});
    tool->OnLButtonDown(&pv, 0, {90, 50});
    ASSERT_TRUE(tool->IsTracking());
    app->FireDocumentDeactivated(doc());
    EXPECT_FALSE(tool->IsTracking());
}

}  // namespace
