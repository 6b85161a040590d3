// The dispatcher's drawing pass in the real document view: which annotations are drawn, pixel
// for pixel against `mutool draw`, in the current view and in a second view of the document;
// marquee selection through a real page view.
#include "annot_fixture.h"

#include "document/doc_source.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "platform/messages.h"
#include "view/doc_view_impl.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <QImage>
#include <QMainWindow>
#include <QProcess>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Document;

class Frame : public qx::platform::MessageWindowOf<QMainWindow>, public IPE_ViewFrame {};

// Appends an annotation whose normal appearance fills its box with `fill` ("r g b rg" plus an
// optional graphics state name).
Object addSquare(Document& doc, Object annots, const char* name, int flags, qx::pdfcore::Rect rect,
    const QByteArray& content, const Object& resources = {})
{
    Object dict = Object::newDictionary(doc);
    dict.set("Type", Object::name("Annot"));
    dict.set("Subtype", Object::name("Square"));
    dict.set("NM", Object::textString(QString::fromLatin1(name)));
    dict.set("F", Object::integer(flags));
    Object r = Object::newArray(doc);
    for (float v : {rect.x0, rect.y0, rect.x1, rect.y1})
        r.append(Object::real(v));
    dict.set("Rect", r);
    Object formDict = Object::newDictionary(doc);
    formDict.set("Type", Object::name("XObject"));
    formDict.set("Subtype", Object::name("Form"));
    Object box = Object::newArray(doc);
    for (int v : {0, 0, 10, 10})
        box.append(Object::integer(v));
    formDict.set("BBox", box);
    if (!resources.isNull())
        formDict.set("Resources", resources);
    const Object form =
        Object::newStream(doc, content, qx::pdfcore::StreamEncoding::None, formDict);
    Object ap = Object::newDictionary(doc);
    ap.set("N", form);
    dict.set("AP", ap);
    const Object ref = Object::addIndirect(doc, dict);
    annots.append(ref);
    return ref;
}

class AnnotViewTest : public AnnotTestBase {
protected:
    void TearDown() override
    {
        frames.clear();
        closeDocument();
        AnnotTestBase::TearDown();
    }

    // A page half covered in blue with four squares that have appearances: a red one blended
    // with Multiply over the page, one hidden (/F 2), one not for viewing (/F 32), one in an
    // optional-content group that the default configuration turns off.
    void openFourSquares()
    {
        const QByteArray base =
            qx::viewer::test::buildPdf({PageSpec {612, 792, "0 0 1 rg 0 0 306 792 re f", {}}});
        qx::pdfcore::OpenResult opened = Document::openMemory(base);
        ASSERT_TRUE(opened.ok());
        Document& doc = opened.document;
        Object pageDict = qx::pdfcore::pageDictionary(doc, 0);
        pageDict.set("Annots", Object::newArray(doc));
        Object annots = pageDict.get("Annots");

        Object gs = Object::newDictionary(doc);
        gs.set("BM", Object::name("Multiply"));
        Object states = Object::newDictionary(doc);
        states.set("GS0", gs);
        Object resources = Object::newDictionary(doc);
        resources.set("ExtGState", states);
        addSquare(doc, annots, "shown", 4, {256, 600, 356, 700}, "/GS0 gs 1 0 0 rg 0 0 10 10 re f",
            resources);
        addSquare(doc, annots, "hidden", 6, {400, 600, 500, 700}, "0 1 0 rg 0 0 10 10 re f");
        addSquare(doc, annots, "noview", 36, {400, 450, 500, 550}, "0 1 0 rg 0 0 10 10 re f");
        Object ocgDict = Object::newDictionary(doc);
        ocgDict.set("Type", Object::name("OCG"));
        ocgDict.set("Name", Object::textString(QStringLiteral("Layer")));
        const Object ocg = Object::addIndirect(doc, ocgDict);
        const Object off =
            addSquare(doc, annots, "off", 4, {400, 300, 500, 400}, "1 1 0 rg 0 0 10 10 re f");
        off.resolved().set("OC", ocg);
        Object ocProps = Object::newDictionary(doc);
        Object ocgs = Object::newArray(doc);
        ocgs.append(ocg);
        ocProps.set("OCGs", ocgs);
        Object d = Object::newDictionary(doc);
        Object offList = Object::newArray(doc);
        offList.append(ocg);
        d.set("OFF", offList);
        ocProps.set("D", d);
        qx::pdfcore::catalog(doc).set("OCProperties", ocProps);

        const QByteArray bytes = qx::pdfcore::saveToMemory(doc);
        ASSERT_TRUE(qx::pdfcore::test::qpdfCheck(bytes).ok);
        openBytes(bytes);
        viewDocument = std::make_unique<CPE_ViewDocument>(source->GetFacade(), source.get());
    }

    // A view of the document in a frame of its own.
    CPE_View* addView(QSize size = {700, 900})
    {
        auto frame = std::make_unique<Frame>();
        auto* view = new CPE_View(viewDocument.get());
        frame->setCentralWidget(view);
        frame->resize(size);
        frame->show();
        view->resize(size);
        view->OnInitialUpdate();
        view->resize(size);
        frames.push_back(std::move(frame));
        return view;
    }

    // The finished picture of a view's page window.
    static QImage paint(CPE_View* view)
    {
        CPE_Preview* preview = view->GetPreview();
        QImage image(preview->size(), QImage::Format_ARGB32_Premultiplied);
        preview->Paint(&image, preview->rect());
        for (int i = 0; i < 200 && preview->IsRendering(); ++i)
            preview->OnTimerTick(qx::view::kTimerRender);
        qx::platform::deliverPostedMessages();
        image.fill(Qt::transparent);
        preview->Paint(&image, preview->rect());
        return image;
    }

    TestHandler handler {"Square"};
    std::unique_ptr<CPE_ViewDocument> viewDocument;
    std::vector<std::unique_ptr<Frame>> frames;
};

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
        std::abs(qBlue(a) - qBlue(b))});
}

TEST_F(AnnotViewTest, DrawsOnlyTheViewableAnnotationPixelCloseToMutool)
{
    openFourSquares();
    CPE_View* view = addView();
    const QImage shown = paint(view);
    IPDE_PageView* pv = view->GetPreview()->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    qx::pdfcore::Matrix display;
    ASSERT_TRUE(pv->GetDisplayMatrix(display));
    const float zoom = std::sqrt(std::abs(display.a * display.d - display.b * display.c));

    // mutool draws the same page (with its annotations) at the view's zoom.
    const QString png = dir.filePath(QStringLiteral("mutool.png"));
    QProcess mutool;
    mutool.start(QStringLiteral("mutool"),
        {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
            QString::number(double(zoom) * 72.0, 'f', 4), QStringLiteral("-o"), png, path,
            QStringLiteral("1")});
    ASSERT_TRUE(mutool.waitForFinished(60000));
    ASSERT_EQ(mutool.exitCode(), 0) << mutool.readAllStandardError().toStdString();
    const QImage reference(png);
    ASSERT_FALSE(reference.isNull());

    // Sample every square (and around the red one, where it meets the blue half) on a grid.
    int compared = 0;
    int worst = 0;
    for (const qx::pdfcore::Rect r :
        {qx::pdfcore::Rect {246, 590, 366, 710}, qx::pdfcore::Rect {400, 600, 500, 700},
            qx::pdfcore::Rect {400, 450, 500, 550}, qx::pdfcore::Rect {400, 300, 500, 400}}) {
        // Half a step off the grid keeps the samples 5 points away from every edge.
        for (int i = 0; i < 12; ++i) {
            for (int j = 0; j < 12; ++j) {
                const float x = r.x0 + (r.x1 - r.x0) * (float(i) + 0.5f) / 12;
                const float y = r.y0 + (r.y1 - r.y0) * (float(j) + 0.5f) / 12;
                const qx::pdfcore::Point d = display.map(qx::pdfcore::Point {x, y});
                const QPoint ref(int(x * zoom), int((792 - y) * zoom));
                if (!shown.rect().contains(int(d.x), int(d.y)) || !reference.rect().contains(ref))
                    continue;
                worst = std::max(
                    worst, channelDistance(shown.pixel(int(d.x), int(d.y)), reference.pixel(ref)));
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 300);
    EXPECT_LE(worst, 24);

    // The red square: Multiply over the blue half gives black, over white red.
    auto at = [&](float x, float y) {
        const qx::pdfcore::Point d = display.map(qx::pdfcore::Point {x, y});
        return shown.pixel(int(d.x), int(d.y));
    };
    EXPECT_LE(channelDistance(at(280, 650), qRgb(0, 0, 0)), 8);
    EXPECT_LE(channelDistance(at(330, 650), qRgb(255, 0, 0)), 8);
    for (const auto& [x, y] : {std::pair {450.f, 650.f}, {450.f, 500.f}, {450.f, 350.f}})
        EXPECT_LE(channelDistance(at(x, y), qRgb(255, 255, 255)), 8) << x << "," << y;
}

TEST_F(AnnotViewTest, TheOtherPaneOfASplitViewDrawsThroughDrawInOtherView)
{
    module->RegisterAnnotHandler(&handler);
    openFourSquares();
    CPE_View* current = addView({500, 700});
    CPE_View* other = addView({500, 700});
    qx::view::SetActiveDocView(doc(), current->GetDocView());
    ASSERT_EQ(doc()->GetCurrentDocView(), current->GetDocView());

    paint(current);
    paint(other);
    QImage image(current->GetPreview()->size(), QImage::Format_ARGB32_Premultiplied);
    handler.log.clear();
    current->GetPreview()->Paint(&image, current->GetPreview()->rect());
    const std::vector<std::string> inCurrent = handler.log;
    handler.log.clear();
    other->GetPreview()->Paint(&image, other->GetPreview()->rect());
    const std::vector<std::string> inOther = handler.log;
    // The default of the other pane draws the normal appearance.
    IPDE_PageView* otherPage = other->GetPreview()->GetPageView(0);
    qx::pdfcore::Matrix otherDisplay;
    ASSERT_TRUE(otherPage && otherPage->GetDisplayMatrix(otherDisplay));
    const qx::pdfcore::Point red = otherDisplay.map(qx::pdfcore::Point {330, 650});
    EXPECT_LE(channelDistance(image.pixel(int(red.x), int(red.y)), qRgb(255, 0, 0)), 8);
    // One viewable square; the hidden ones are skipped in both panes.
    EXPECT_EQ(inCurrent, (std::vector<std::string> {"current"}));
    EXPECT_EQ(inOther, (std::vector<std::string> {"other"}));

    // While the tool edits squares the hidden ones are drawn in the current pane too, but not
    // the one of a layer that is off.
    handler.toolSupported = 1;
    handler.log.clear();
    current->GetPreview()->Paint(&image, current->GetPreview()->rect());
    EXPECT_EQ(handler.log.size(), 3u);
}

TEST_F(AnnotViewTest, MarqueeSelectionSelectsInteractiveAnnotationsAndFocusesTheFirst)
{
    module->RegisterAnnotHandler(&handler);
    openFourSquares();
    CPE_View* view = addView();
    paint(view);
    IPDE_PageView* pv = view->GetPreview()->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    CPDE_Annot* red = annot(0);
    qx::pdfcore::IntRect box;
    red->GetDeviceRect(pv, red->GetRect(), &box);
    ASSERT_FALSE(box.isEmpty());
    handler.realBoxes = true;
    module->SelectAnnotsInRect(pv, {box.x0 - 5, box.y0 - 5, box.x0 + 5, box.y0 + 5});
    EXPECT_EQ(doc()->CountSelectedAnnots(), 1);
    EXPECT_EQ(red->IsSelected(), 1);
    EXPECT_EQ(doc()->GetFocusAnnot(), red);
    // Everything there already selected: nothing changes.
    doc()->SetFocusAnnot(nullptr, 0);
    module->SelectAnnotsInRect(pv, {box.x0 - 5, box.y0 - 5, box.x0 + 5, box.y0 + 5});
    EXPECT_EQ(doc()->CountSelectedAnnots(), 1);
    EXPECT_EQ(doc()->GetFocusAnnot(), nullptr);
    doc()->ClearSelectedAnnots();

    // Hit testing through the page view asks the edit handler.
    const QPoint inside((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    EXPECT_EQ(pv->GetAnnotAtPoint(inside.x(), inside.y(), nullptr), red);
    EXPECT_EQ(pv->GetAnnotAtPoint(inside.x(), inside.y(), "Circle"), nullptr);
    handler.interactive = 0;
    EXPECT_EQ(pv->GetAnnotAtPoint(inside.x(), inside.y(), nullptr), nullptr);
    // A hidden square is not hit until the tool edits squares.
    handler.interactive = 1;
    CPDE_Annot* hidden = annot(1);
    qx::pdfcore::IntRect hiddenBox;
    hidden->GetDeviceRect(pv, hidden->GetRect(), &hiddenBox);
    const QPoint onHidden((hiddenBox.x0 + hiddenBox.x1) / 2, (hiddenBox.y0 + hiddenBox.y1) / 2);
    EXPECT_EQ(pv->GetAnnotAtPoint(onHidden.x(), onHidden.y(), nullptr), nullptr);
    handler.toolSupported = 1;
    EXPECT_EQ(pv->GetAnnotAtPoint(onHidden.x(), onHidden.y(), nullptr), hidden);
}

// Hit tests ask the page window's box index: they follow a move told by the annotation, the
// top-most of overlapping annotations wins and the next one after it is deleted, and zoom and
// rotation move every box.
TEST_F(AnnotViewTest, HitTestsFollowMovesOverlapsDeletionsZoomAndRotation)
{
    module->RegisterAnnotHandler(&handler);
    handler.realBoxes = true;
    openFourSquares();
    CPE_View* view = addView();
    paint(view);
    IPDE_PageView* pv = view->GetPreview()->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    CPDE_Annot* red = annot(0);
    CPDE_Annot* off = annot(3);  // drawn above the red one (later in the page's list)
    auto center = [&](CPDE_Annot* a) {
        qx::pdfcore::IntRect box;
        a->GetDeviceRect(pv, a->GetRect(), &box);
        return QPoint((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    };
    auto at = [&](QPoint p) { return pv->GetAnnotAtPoint(p.x(), p.y(), nullptr); };
    const QPoint before = center(red);
    EXPECT_EQ(at(before), red);

    red->SetRect({100, 100, 200, 200});
    EXPECT_EQ(at(center(red)), red) << "moved";
    EXPECT_EQ(at(before), nullptr) << "its old place";

    red->SetRect({400, 300, 500, 400});  // under the other one
    paint(view);
    EXPECT_EQ(at(center(red)), red) << "the one above is in a layer that is off";
    off->GetAnnotDict().remove("OC");
    paint(view);
    EXPECT_EQ(at(center(red)), off) << "the top-most of two";
    IPDE_PEPage* page = doc()->GetPage(0);
    ASSERT_TRUE(page->DeleteAnnot(off));
    EXPECT_EQ(at(center(red)), red) << "the one below once the top-most is deleted";

    // One paint lays the view out again (the page need not finish rendering).
    auto layOut = [&] {
        QImage image(view->GetPreview()->size(), QImage::Format_ARGB32_Premultiplied);
        view->GetPreview()->Paint(&image, QRect(0, 0, 1, 1));
    };
    const QPoint unzoomed = center(red);
    pv->GetDocView()->SetZoom(1, 2.0f, 0, 0);
    layOut();
    EXPECT_NE(center(red), unzoomed);
    EXPECT_EQ(at(center(red)), red) << "zoomed";
    const QPoint zoomed = center(red);
    view->GetPreview()->GetViewer()->SetRotation(1);
    layOut();
    EXPECT_NE(center(red), zoomed);
    EXPECT_EQ(at(center(red)), red) << "rotated";
}

}  // namespace
