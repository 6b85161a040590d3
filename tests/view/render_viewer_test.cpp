// The display viewer of a real document view: its own viewer, zoom changes, rotation, centring
// a page point and the receiver of its rendering events.
#include "view/render_viewer.h"

#include "real_view_fixture.h"

namespace {

// Tests the display viewer that a document view creates for a receiver of rendering events. This
// class is that receiver and only counts the events. The fixture opens three letter pages; a test
// then creates a viewer, gives it a size, calls ShowPagePoint and maps the middle of the display
// back to the page to see what landed there. Each viewer is ended with Release().
class CountingNotify : public IReader_DispViewerNotify {
public:
    void OnRenderStarted() override { ++started; }
    void OnRenderFinished() override { ++finished; }
    int started = 0;
    int finished = 0;
};

class RenderViewerTest : public qx::view::test::RealViewTest {
protected:
    void SetUp() override
    {
        RealViewTest::SetUp();
        open(qx::viewer::test::letterPages(3));
    }
    // Renders the display viewer to its end.
    static void renderAll(IReader_DispViewer* dv)
    {
        dv->GetRenderedBitmap();
        // ContinueRendering() returns true while work is left; the limit of 500 stops a rendering
        // that never ends.
        for (int i = 0; i < 500 && dv->ContinueRendering(); ++i) {}
    }
    // The page point shown in the middle of the display viewer.
    static QPointF middlePoint(CPE_RenderViewerImpl* dv, int page)
    {
        IPDE_PDViewer* v = dv->GetViewer();
        auto* impl = dynamic_cast<CPDE_ViewerImpl*>(v);
        qx::pdfcore::IntRect r;
        v->GetPage(page)->GetPageRect(r, 1);
        // The matrix leads from page points to display pixels, so its inverse takes the middle
        // pixel back to the page. For a display of 300 by 200 that pixel is (150, 100).
        const qx::pdfcore::Matrix m = impl->DisplayMatrix(page, r.x0, r.y0, r.width(), r.height());
        const qx::pdfcore::Point p =
            m.inverted().map(qx::pdfcore::Point {float(dv->Width() / 2), float(dv->Height() / 2)});
        return {p.x, p.y};
    }
    // Viewers get the address of this member, so they are released within the test, while it still
    // exists.
    CountingNotify notify;
};

TEST_F(RenderViewerTest, NeedsAReceiver)
{
    EXPECT_EQ(docView()->CreateDispViewer(nullptr), nullptr);
    IReader_DispViewer* dv = docView()->CreateDispViewer(&notify);
    ASSERT_NE(dv, nullptr);
    // Creating a viewer does not start a rendering by itself, so the count is still 0 after the
    // release.
    dv->Release();
    EXPECT_EQ(notify.started, 0);
}

TEST_F(RenderViewerTest, CentresThePagePointAndSetsTheZoomOnce)
{
    auto* dv = static_cast<CPE_RenderViewerImpl*>(docView()->CreateDispViewer(&notify));
    ASSERT_NE(dv, nullptr);
    dv->SetViewSize(300, 200);
    dv->ShowPagePoint(1, 2.0, 300, 400);
    EXPECT_DOUBLE_EQ(dv->GetViewer()->GetZoom(), 2.0);
    const QPointF middle = middlePoint(dv, 1);
    EXPECT_NEAR(middle.x(), 300, 1);
    EXPECT_NEAR(middle.y(), 400, 1);
    // A change of less than a thousandth leaves the zoom.
    dv->ShowPagePoint(1, 2.0005, 300, 400);
    EXPECT_DOUBLE_EQ(dv->GetViewer()->GetZoom(), 2.0);
    dv->ShowPagePoint(1, 3.0, 300, 400);
    EXPECT_DOUBLE_EQ(dv->GetViewer()->GetZoom(), 3.0);

    renderAll(dv);
    EXPECT_GE(notify.started, 1);
    EXPECT_GE(notify.finished, 1);
    QImage* bitmap = dv->GetRenderedBitmap();
    ASSERT_NE(bitmap, nullptr);
    // The bitmap has the size of the display area, whatever the page measures at zoom 3.
    EXPECT_EQ(bitmap->size(), QSize(300, 200));
    dv->Release();
}

TEST_F(RenderViewerTest, FollowsTheViewsRotation)
{
    auto* dv = static_cast<CPE_RenderViewerImpl*>(docView()->CreateDispViewer(&notify));
    ASSERT_NE(dv, nullptr);
    dv->SetViewSize(300, 200);
    dv->ShowPagePoint(0, 1.0, 100, 700);
    EXPECT_EQ(dv->GetViewer()->GetRotation(), 0);
    // The rotation is set on the main view's viewer, not on the display viewer, which is checked
    // for it after its next ShowPagePoint.
    viewer()->SetRotation(1);
    ASSERT_EQ(docView()->GetRotation(), 1);
    dv->ShowPagePoint(0, 1.0, 100, 700);
    EXPECT_EQ(dv->GetViewer()->GetRotation(), 1);
    // The point is given in page coordinates, so the same 100, 700 must be in the middle after the
    // turn as well.
    const QPointF middle = middlePoint(dv, 0);
    EXPECT_NEAR(middle.x(), 100, 1);
    EXPECT_NEAR(middle.y(), 700, 1);
    dv->Release();
}

}  // namespace
