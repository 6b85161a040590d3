// The document view window, the page display window and its page records, over small PDFs made
// in the test and a small frame of the test's own.
#include "view/view.h"

#include "document/action_handler.h"
#include "document/annot.h"
#include "document/core_annot.h"
#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "host/handlers.h"
#include "host/preferences.h"
#include "host/reader_interform.h"
#include "platform/prompts.h"
#include "view/doc_view_impl.h"
#include "view/hand_tool.h"
#include "view/page_container.h"
#include "view/page_record.h"
#include "view/page_view_facade.h"
#include "view/page_wnd.h"
#include "view/view_wnd.h"
#include "viewer/page_viewer.h"

#include "../viewer/viewer_fixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using qx::viewer::test::PageSpec;

// A document frame: holds the view and records what the view asks of a frame.
class TestFrame : public qx::platform::MessageWindowOf<QMainWindow>, public IPE_ViewFrame {
public:
    TestFrame()
    {
        // Commands sent to the frame itself are noted and answered with 1 but not carried out, so
        // a test can see what was asked of the frame.
        setMessageHandler(qx::view::WM_COMMAND,
            [this](qx::platform::MessageId, qx::platform::WParam w,
                qx::platform::LParam) -> qx::platform::LResult {
                commands.push_back(int(w));
                return 1;
            });
    }
    qx::platform::MessageTarget* GetCommandTarget() override { return this; }
    void UpdatePageIndicator(int page, int count) override { indicator = {page, count}; }
    // Panels and display modes as a document frame in a main frame answers them.
    BOOL ArePanelsDisabled() override { return panelsDisabled; }
    BOOL AreAllPanelsHidden() override { return allPanelsHidden; }
    // The flag holds the opposite of the request, because the interface asks to show and the field
    // says hidden.
    void ShowAllPanels(BOOL show, BOOL) override { allPanelsHidden = !show; }
    BOOL EnterFullScreen() override { return fullScreen = 1; }
    // The flag is cleared first, so the view already finds the frame out of full screen while it
    // restores its layout and zoom. The cast skips a frame without a view.
    void ExitFullScreen() override
    {
        fullScreen = 0;
        if (auto* view = dynamic_cast<CPE_View*>(centralWidget()))
            view->RestoreViewAfterFullScreen();
    }
    BOOL IsFullScreen() override { return fullScreen; }
    BOOL IsToolbarShown(int id) override { return id == shownToolbar; }
    std::vector<int> commands;
    std::pair<int, int> indicator {0, 0};
    // Panels start out disabled and hidden; the tests of panel rules and full screen turn these
    // flags before they look at the commands.
    BOOL panelsDisabled = 1;
    BOOL allPanelsHidden = 1;
    BOOL fullScreen = 0;
    int shownToolbar = 0;
};

// The per-file view history with one saved entry.
class TestHistory : public IPE_FileViewHistory {
public:
    // An empty `saved` list means that there is no entry: the lookup fails and leaves the caller's
    // list alone.
    bool Find(const QString&, QStringList* fields) override
    {
        if (saved.isEmpty())
            return false;
        *fields = saved;
        return true;
    }
    void RecordView(const QString&, int page, int, int, float, float, double, BOOL) override
    {
        recorded = page;
    }
    QStringList saved;
    // The value -1 means that nothing was recorded, which keeps it apart from a view closed on
    // page 0.
    int recorded = -1;
};

// Records the page actions run (the /JS text of each action).
class RecordingActions : public CPDE_ActionHandler {
public:
    BOOL DoTriggeredAction(
        const qx::pdfcore::Object& action, int, IPDE_PEDocument*, IPDE_DocView*) override
    {
        log.push_back(action.get("JS").toBytes().toStdString());
        return 1;
    }
    // Does nothing because the handler is a member of the fixture, which destroys it.
    void Release() override {}
    std::vector<std::string> log;
};

// Makes annotation objects and leaves drawing to the fallback.
class PlainAnnotMgr : public CReader_AnnotHandlerMgr {
public:
    CReader_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        return new CReader_Annot(core, page);
    }
};

// A page-event handler that logs open and close.
class PageEvents : public IReader_PageEventHandler {
public:
    void OnPageOpen(IPDE_PageView*) override { log.push_back("open"); }
    void OnPageClose(IPDE_PageView*) override { log.push_back("close"); }
    std::vector<std::string> log;
};

// Every paint is counted by the begin-draw event.
class DrawEvents : public IReader_DocEventHandler {
public:
    void OnBeginDraw(IPDE_DocView*, QPainter*) override { ++draws; }
    int draws = 0;
};

// Builds a full stack for each test: application, document source, view document, frame and view.
// Tests call `open` with their pages and then work through `viewPtr` and `preview`.
class ViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qx::viewer::test::ensureApp(); }

    void SetUp() override
    {
        app = std::make_unique<CPE_AppImpl>();
        // Preferences are global, so this is set for each test; the saved view in `history` would
        // otherwise depend on what ran before.
        thePreferences().useHistoryWhenOpen = 1;
        qx::view::SetFileViewHistory(&history);
        qx::view::SetOpenParameterSource({}, {});
    }

    // Takes things down from the outside in. The view and its frame go first, since closing them
    // still uses the document and the application. The handlers are unregistered while the
    // application lives, the document leaves the application's list before its source is
    // destroyed, and the global hooks are cleared because they can refer to objects of a finished
    // test.
    void TearDown() override
    {
        view.reset();
        frame.reset();
        app->UnregisterPageEventHandler(&events);
        app->UnregisterDocEventHandler(&draws);
        // A test that opened nothing has no source, and so no document to take out of the list.
        if (source)
            app->RemoveDocument(source->GetFacade());
        document.reset();
        source.reset();
        qx::view::SetFileViewHistory(nullptr);
        qx::view::SetOpenParameterSource({}, {});
        qx::view::SetFormDataImporter({});
        app->SetActionHandler(nullptr);
        app->SetAnnotHandlerMgr(nullptr);
        app.reset();
    }

    // Opens the pages in a frame of the given client size.
    void open(const std::vector<PageSpec>& pages, QSize size = {600, 800},
        const std::string& catalogExtra = {})
    {
        QByteArray bytes = qx::viewer::test::buildPdf(pages);
        if (!catalogExtra.empty())
            bytes.replace("<< /Type /Catalog /Pages 2 0 R >>",
                QByteArray::fromStdString(
                    "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>"));
        path = dir.filePath(QStringLiteral("doc.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        source = std::make_unique<CPE_DocSource>();
        source->CreateFacade();
        ASSERT_EQ(source->LoadDocument(&path, 0), 1);
        // The facade made by `CreateFacade` gets its data only here, after the load has succeeded,
        // and before the application and the view document use it.
        source->GetFacade()->AttachSource(source->GetProvider());
        app->AddOpenDocument(source->GetFacade());
        document = std::make_unique<CPE_ViewDocument>(source->GetFacade(), source.get());
        frame = std::make_unique<TestFrame>();
        view = std::make_unique<CPE_View>(document.get());
        // The frame takes ownership here, and the release that follows keeps the smart pointer
        // from deleting the same view again.
        frame->setCentralWidget(view.get());
        view.release();  // owned by the frame from here on
        frame->resize(size);
        frame->show();
        // The view is sized directly, without waiting for the frame's layout, so the initial
        // update already works with the final size. The second call puts that size back if the
        // update changed it.
        viewPtr()->resize(size);
        viewPtr()->OnInitialUpdate();
        viewPtr()->resize(size);
    }

    // Valid from `open` until the frame is destroyed. The plain cast holds because `open` puts
    // nothing but a view in the middle of the frame.
    CPE_View* viewPtr() { return static_cast<CPE_View*>(frame->centralWidget()); }
    CPE_Preview* preview() { return viewPtr()->GetPreview(); }

    // Runs the rendering pass to its end through the zero-delay timer's tick, bounded.
    void render()
    {
        // The first paint starts the pass. The loop then plays the timer's ticks by hand, at most
        // 200, so a pass that does not end fails a later check instead of hanging. Messages posted
        // on the way are delivered last.
        QImage image(preview()->size(), QImage::Format_ARGB32_Premultiplied);
        preview()->Paint(&image, preview()->rect());
        for (int i = 0; i < 200 && preview()->IsRendering(); ++i)
            preview()->OnTimerTick(qx::view::kTimerRender);
        qx::platform::deliverPostedMessages();
    }

    RecordingActions actions;
    PlainAnnotMgr mgr;
    PageEvents events;
    DrawEvents draws;
    std::unique_ptr<CPE_AppImpl> app;
    QTemporaryDir dir;
    QString path;
    TestHistory history;
    std::unique_ptr<CPE_DocSource> source;
    std::unique_ptr<CPE_ViewDocument> document;
    std::unique_ptr<TestFrame> frame;
    std::unique_ptr<CPE_View> view;
};

TEST_F(ViewTest, OpenParametersApplyInOrderUntilAMalformedValue)
{
    // The zero in the last column means that the factor is not checked, and mode 4 is what a
    // document opens with here. Page numbers count from 1: "page=3" gives index 2. "zoom=150"
    // gives mode 1 with 1.5, and names ignore case. In the fifth row "nonsense" ends the list, so
    // index 1 from "page=2" stays and the zoom after it is not applied. An empty name or an empty
    // value ends it too.
    const struct {
        QStringList values;
        int page;
        int zoomMode;
        double zoom;
    } cases[] = {
        {{"page=0"}, 0, 4, 0},
        {{"page=3"}, 2, 4, 0},
        {{"zoom=150"}, 0, 1, 1.5},
        {{"ZOOM=150", "page=2"}, 1, 1, 1.5},
        {{"page=2", "nonsense", "page=3", "zoom=150"}, 1, 4, 0},
        {{"page=2", "=3", "page=3"}, 1, 4, 0},
        {{"page=", "page=3"}, 0, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.join(QLatin1Char(',')).toStdString());
        // Counts how often the parameters are dropped: once for each opened document, also when a
        // malformed value cut the list short.
        int removed = 0;
        qx::view::SetOpenParameterSource([&] { return c.values; }, [&] { ++removed; });
        open(qx::viewer::test::letterPages(4));
        EXPECT_EQ(viewPtr()->GetCurrentPage(), c.page);
        IPDE_PDViewer* viewer = preview()->GetViewer();
        EXPECT_EQ(viewer->GetZoomMode(), c.zoomMode);
        if (c.zoom > 0) {
            EXPECT_DOUBLE_EQ(viewer->GetZoom(), c.zoom);
        }
        EXPECT_EQ(removed, 1);
        // `open` works on a fresh fixture, so each row tears down and sets up by hand. This also
        // clears the parameter source before the local variables its lambdas refer to go out of
        // scope.
        TearDown();
        SetUp();
    }
}

TEST_F(ViewTest, SavedViewPastTheLastPageShowsTheFirstPage)
{
    // The first saved field is a page index from 0. Index 11 does not exist among ten pages, so
    // the view falls back to page 0 and not to the last page. Index 5 in the second half is within
    // range and is kept.
    history.saved = {"11", "1", "1", "0", "0", "1.0", "0"};  // page 12
    open(qx::viewer::test::letterPages(10));
    EXPECT_EQ(viewPtr()->GetCurrentPage(), 0);

    TearDown();
    SetUp();
    history.saved = {"5", "1", "1", "0", "0", "1.0", "0"};
    open(qx::viewer::test::letterPages(10));
    EXPECT_EQ(viewPtr()->GetCurrentPage(), 5);
}

TEST_F(ViewTest, ClosingRecordsTheViewState)
{
    open(qx::viewer::test::letterPages(3));
    // Destroying the frame destroys the view, and that is when its state is recorded. The 0 can be
    // told from the initial -1.
    frame.reset();
    EXPECT_EQ(history.recorded, 0);
}

TEST_F(ViewTest, FormDataGoesToTheViewsOwnDocument)
{
    // Documents release their forms when they go; these outlive both documents.
    struct StubForm : CReader_InterForm {
        void Release() override {}
    };
    static StubForm ownForm, otherForm;
    std::vector<std::pair<void*, int>> imports;
    qx::view::SetFormDataImporter([&](CReader_InterForm* form, int op, const QString&) {
        imports.push_back({form, op});
    });
    // The address is fixed text and no file is needed, because the importer above only notes the
    // form and the operation.
    qx::view::SetOpenParameterSource([] { return QStringList {"fdf=/tmp/data.fdf"}; }, {});
    // Another document is the host's active one while the view imports.
    CPE_DocumentImpl other(nullptr);
    other.SetReaderInterForm(&otherForm);
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(1));
    // The form is attached after opening, so whatever was noted while the document opened is
    // thrown away before the real check.
    source->GetFacade()->SetReaderInterForm(&ownForm);
    imports.clear();
    app->SetActiveDocumentQuietly(&other);
    viewPtr()->ImportPendingFormData();
    viewPtr()->ImportPendingFormDataSingle();
    // The two calls together make three imports, operations 1, 2 and 3 in this order. Each goes to
    // the form of the view's document although another document is active.
    const std::vector<std::pair<void*, int>> expected = {
        {&ownForm, 1}, {&ownForm, 2}, {&ownForm, 3}};
    EXPECT_EQ(imports, expected);
}

TEST_F(ViewTest, NothingIsPaintedBeforeTheViewIsPositioned)
{
    app->RegisterDocEventHandler(&draws);
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(2));
    // Attached to the view and given a size, but without the initial update that positions a page
    // window.
    CPE_Preview unpositioned;
    unpositioned.AttachView(viewPtr());
    unpositioned.resize(200, 200);
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::green);
    // Drawing is checked twice: the begin-draw event must not fire, and the green fill has to
    // survive in the middle of the image.
    const int before = draws.draws;
    unpositioned.Paint(&image, QRect(0, 0, 200, 200));
    EXPECT_EQ(draws.draws, before);
    EXPECT_EQ(image.pixel(100, 100), QColor(Qt::green).rgb());

    // The positioned window of the view paints, and the pages come out white on the workspace.
    QImage shown(preview()->size(), QImage::Format_ARGB32_Premultiplied);
    render();
    preview()->Paint(&shown, preview()->rect());
    EXPECT_GT(draws.draws, before);
    qx::pdfcore::IntRect page;
    preview()->GetPageRecord(0)->GetPageRect(page);
    // Sampled in the middle of the page's width and 20 pixels below its top edge, where the test
    // page is blank, so white means that the paper itself was drawn.
    EXPECT_EQ(shown.pixel((page.x0 + page.x1) / 2, page.y0 + 20), qRgb(255, 255, 255));
}

// Draws a red square over every paint while `mark` is set.
class MarkingDraws : public IReader_DocEventHandler {
public:
    void OnEndDraw(IPDE_DocView*, QPainter* dc) override
    {
        if (mark)
            dc->fillRect(QRect(10, 10, 30, 30), Qt::red);
    }
    // Switched during the test to compare paints with and without the square.
    bool mark = true;
};

TEST_F(ViewTest, APartialPaintMatchesTheFullOneAndKeepsNothingOfTheLast)
{
    MarkingDraws marks;
    app->RegisterDocEventHandler(&marks);
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(2));
    render();
    // Paints into a fresh green image, so pixels that a paint leaves out show up in the comparison
    // as green.
    auto paint = [&](const QRect& clip) {
        QImage image(preview()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::green);
        preview()->Paint(&image, clip);
        return image;
    };
    // The point (20, 20) lies inside the square from (10, 10), 30 pixels on a side.
    EXPECT_EQ(paint(preview()->rect()).pixel(20, 20), qRgb(255, 0, 0));
    marks.mark = false;
    const QImage full = paint(preview()->rect());
    // With the mark off the red is gone, so what a handler draws over the page does not stay in a
    // picture kept for later paints.
    EXPECT_NE(full.pixel(20, 20), qRgb(255, 0, 0));
    // The last clip starts 30 pixels inside the lower right corner and is 60 wide and high, so
    // half of each side lies outside. The comparison covers the 30 by 30 pixels within the window.
    for (const QRect& clip : {QRect(0, 0, 50, 50), QRect(15, 15, 5, 40),
             QRect(preview()->width() - 30, preview()->height() - 30, 60, 60)}) {
        const QRect inside = clip.intersected(preview()->rect());
        EXPECT_EQ(paint(clip).copy(inside), full.copy(inside))
            << clip.x() << "," << clip.y() << " " << clip.width() << "x" << clip.height();
    }
    // Painted on screen, straight into the window's pixels, the view shows the same picture,
    // with what goes over the page and without it.
    auto shown = [&] {
        // Grabbing needs a window that is really on the screen, so events are run until it is
        // exposed, at most 100 rounds. The grab is taken from the top-level window, hence the
        // offset of the page window inside it.
        QWindow* window = preview()->window()->windowHandle();
        for (int i = 0; i < 100 && window && !window->isExposed(); ++i)
            QCoreApplication::processEvents();
        preview()->repaint();
        const QPoint at = preview()->mapTo(preview()->window(), QPoint());
        return preview()
            ->screen()
            ->grabWindow(preview()->window()->winId(), at.x(), at.y(), preview()->width(),
                preview()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // Both images are brought to a format without alpha, so that only the visible colours are
    // compared.
    EXPECT_EQ(shown(), full.convertToFormat(QImage::Format_RGB32));
    marks.mark = true;
    EXPECT_EQ(shown(), paint(preview()->rect()).convertToFormat(QImage::Format_RGB32));
    marks.mark = false;
    // A larger window paints its new parts as a fresh full paint does.
    viewPtr()->resize(700, 900);
    qx::platform::deliverPostedMessages();
    render();
    const QImage grown = paint(preview()->rect());
    ASSERT_EQ(grown.size(), preview()->size());
    const QRect corner(preview()->width() - 40, preview()->height() - 40, 40, 40);
    EXPECT_EQ(paint(corner).copy(corner), grown.copy(corner));
    // The handler is a local of this test and the fixture does not know it, so it has to be taken
    // off the application before it goes out of scope.
    app->UnregisterDocEventHandler(&marks);
}

TEST_F(ViewTest, ProgressiveRenderingEndsAndRecalculatesLargeDocumentsOnce)
{
    // The two rows sit on either side of the limit: 399 pages are left alone, 400 have their sizes
    // read.
    const struct {
        int pages;
        bool recalculated;
    } cases[] = {{399, false}, {400, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        source = std::make_unique<CPE_DocSource>();
        open(qx::viewer::test::letterPages(c.pages));
        render();
        EXPECT_FALSE(preview()->IsRendering());
        EXPECT_FALSE(preview()->hasWindowTimer(qx::view::kTimerRender));
        // The sizes are read once the first page is painted on the screen, in slices, each
        // queuing the next.
        EXPECT_FALSE(preview()->hasWindowTimer(qx::view::kTimerRecalcSizes));
        // Running the events lets the window paint on the screen, which queues the first slice;
        // each slice is then run by hand until all sizes are read. The small document skips the
        // loop, and the limit of 1000 keeps a stuck recalculation from hanging the test.
        for (int i = 0; i < 1000 && c.recalculated && !preview()->AreSizesRecalculated(); ++i) {
            QApplication::processEvents();
            if (preview()->hasWindowTimer(qx::view::kTimerRecalcSizes))
                preview()->OnTimerTick(qx::view::kTimerRecalcSizes);
        }
        EXPECT_EQ(bool(preview()->AreSizesRecalculated()), c.recalculated);
        // A second pass does not start the recalculation again.
        preview()->InvalidateViewer();
        render();
        EXPECT_FALSE(preview()->hasWindowTimer(qx::view::kTimerRecalcSizes));
        TearDown();
        SetUp();
    }
}

TEST_F(ViewTest, APassEndedInAPaintReadsThePageSizesOnceThatPaintIsDone)
{
    open(qx::viewer::test::letterPages(400));
    // Unlike `render`, this paints the real window at once, so the pass ends while a paint is
    // still under way.
    preview()->repaint();
    ASSERT_FALSE(preview()->IsRendering()) << "the first pass ends inside the paint";
    // Neither in the paint nor by the timer of a pass ended outside one.
    EXPECT_FALSE(preview()->AreSizesRecalculated());
    EXPECT_FALSE(preview()->hasWindowTimer(qx::view::kTimerRecalcSizes));
    // No timer is ticked here: the work has to arrive through the event loop after the paint has
    // returned.
    for (int i = 0; i < 50 && !preview()->AreSizesRecalculated(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(preview()->AreSizesRecalculated());
}

TEST_F(ViewTest, FirstRenderCallbackRunsOnceWhenTheFirstPassEnds)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(2));
    int calls = 0;
    preview()->SetFirstRenderCallback([&calls] { ++calls; });
    // Registering the callback does not run it, which also shows that `open` alone had not
    // completed a pass.
    EXPECT_EQ(calls, 0);
    render();
    EXPECT_FALSE(preview()->IsRendering());
    EXPECT_EQ(calls, 1);
    preview()->InvalidateViewer();
    render();
    // The second complete pass leaves the count at 1, so the callback belongs to the first pass
    // and not to each one.
    EXPECT_EQ(calls, 1);
    // Registered after the first pass, it runs at once.
    int late = 0;
    preview()->SetFirstRenderCallback([&late] { ++late; });
    EXPECT_EQ(late, 1);
}

// Gives each page an open and a close action whose script text is its name and index, such as
// "open2" and "close2". The recorded texts then show both the order and the page.
std::vector<PageSpec> pagesWithActions(int n)
{
    std::vector<PageSpec> pages = qx::viewer::test::letterPages(n);
    for (int i = 0; i < n; ++i) {
        const std::string k = std::to_string(i);
        pages[size_t(i)].extra = "/AA << /O << /S /JavaScript /JS (open" + k +
            ") >> /C << /S /JavaScript /JS (close" + k + ") >> >>";
    }
    return pages;
}

TEST_F(ViewTest, PageChangeClosesTheOldPageBeforeOpeningTheNew)
{
    app->SetActionHandler(&actions);
    app->RegisterPageEventHandler(&events);
    source = std::make_unique<CPE_DocSource>();
    open(pagesWithActions(3));
    render();
    ASSERT_EQ(preview()->GetOpenPage(), 0);
    // Page 0 was opened during the first rendering and has already left entries in both logs.
    actions.log.clear();
    events.log.clear();
    preview()->SetCurrentPage(2);
    // Page 1 lies between the two but is not shown, so it gets neither an open nor a close.
    EXPECT_EQ(actions.log, (std::vector<std::string> {"close0", "open2"}));
    EXPECT_EQ(events.log, (std::vector<std::string> {"close", "open"}));
    preview()->SetCurrentPage(2);
    // Setting the page that is already open adds nothing: no close and no second open.
    EXPECT_EQ(actions.log.size(), 2u);
}

TEST_F(ViewTest, HiddenAndNonPrintingAnnotationsAreNotDrawnByTheFallback)
{
    app->SetAnnotHandlerMgr(&mgr);
    std::vector<std::string> drawn;
    // The drawer notes the annotation's name, adding "+border" for a call that asks for the
    // border. It returns 0 each time.
    PageRecord::SetAppearanceDrawer(
        [&](QPainter&, CReader_Annot* a, const qx::pdfcore::Matrix&, BOOL border) {
            drawn.push_back(a->GetPDFAnnot()->dictionary().get("NM").toText().toStdString() +
                (border ? "+border" : ""));
            return BOOL(0);
        });
    std::vector<PageSpec> pages = qx::viewer::test::letterPages(1);
    // In the annotation flags of PDF, 4 stands for printing and 2 for hidden. So 4 is an ordinary
    // annotation, 6 is one that prints but is hidden, and 0 is one that does not print.
    pages[0].extra = "/Annots ["
                     "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /F 4 /NM (shown) >>"
                     "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /F 6 /NM (hidden) >>"
                     "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] /F 0 /NM (noprint) >>"
                     "<< /Type /Annot /Subtype /Widget /Rect [10 10 50 50] /F 4 /NM (widget) >> ]";
    source = std::make_unique<CPE_DocSource>();
    open(pages);
    render();
    // Rendering has already painted and filled the list; one more paint gives a list for a single
    // pass.
    drawn.clear();
    QImage image(preview()->size(), QImage::Format_ARGB32_Premultiplied);
    preview()->Paint(&image, preview()->rect());
    std::sort(drawn.begin(), drawn.end());
    // The square is asked for twice, plain and with its border, while the widget gets no border
    // call. The names are sorted first, so the drawing order is not part of this check.
    EXPECT_EQ(drawn, (std::vector<std::string> {"shown", "shown+border", "widget"}));
    // The drawer is shared by all page records and refers to the local list, so it is removed
    // before the list goes away.
    PageRecord::SetAppearanceDrawer({});
}

TEST_F(ViewTest, ZoomStepsMergeTheFitFactors)
{
    source = std::make_unique<CPE_DocSource>();
    // A narrow, tall window makes the page width the limiting side and gives a fit factor that
    // lies between the fixed steps.
    open(qx::viewer::test::letterPages(2), QSize(400, 1200));
    const std::vector<double> steps = preview()->BuildZoomSteps();
    EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    EXPECT_EQ(steps.front(), 0.0833);
    EXPECT_EQ(steps.back(), 64.0);
    // The fit factors are added to the fixed steps and replace none of them.
    for (double fixed : qx::view::kZoomSteps)
        EXPECT_NE(std::find(steps.begin(), steps.end(), fixed), steps.end()) << fixed;
    const double fitWidth = preview()->GetViewer()->GetZoomForMode(4);
    EXPECT_NE(std::find(steps.begin(), steps.end(), fitWidth), steps.end());
    // Fit page is checked first when both modes give the same factor.
    const int fitWidthMode = preview()->GetViewer()->GetZoomForMode(3) == fitWidth ? 3 : 4;

    // From 0.70 the next step up is the fixed 0.75 in mode 1. From 0.9 it is 1.0, which becomes
    // actual size, mode 2. From 0.5 downwards the window's own fit factor comes before the next
    // fixed step and brings its fit mode along. At 64.0 and 0.0833 there is no further step and
    // the zoom stays.
    const struct {
        double from;
        bool in;
        double to;
        int mode;
    } cases[] = {{0.70, true, 0.75, 1}, {0.5, false, fitWidth, fitWidthMode}, {0.9, true, 1.0, 2},
        {64.0, true, 64.0, 1}, {0.0833, false, 0.0833, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        preview()->SetZoom(1, c.from, -1, -1);
        if (c.in)
            preview()->ZoomIn(0, 0);
        else
            preview()->ZoomOut(0, 0);
        EXPECT_DOUBLE_EQ(preview()->GetViewer()->GetZoom(), c.to);
        EXPECT_EQ(preview()->GetViewer()->GetZoomMode(), c.mode);
    }
}

TEST_F(ViewTest, ArrowStepAndPageDown)
{
    source = std::make_unique<CPE_DocSource>();
    // Zoomed, both scroll bars show beside the 600 x 615 page window.
    const int bar = qx::view::RulerThickness();
    // The window is larger by one bar thickness each way, so that exactly 600 by 615 pixels remain
    // for the pages once both bars show. The size check below guards the numbers that follow.
    open(qx::viewer::test::letterPages(3), QSize(600 + bar, 615 + bar));
    preview()->SetZoom(1, 2.0, -1, -1);
    ASSERT_EQ(preview()->size(), QSize(600, 615));
    EXPECT_EQ(preview()->GetVertStep(), 60);
    EXPECT_EQ(preview()->GetHorzStep(), 60);

    // Outside fit page a screen less 40 pixels; in fit page the next-page command.
    const int y = preview()->GetViewer()->GetScrollY();
    preview()->PageDown();
    // The distance is 615 - 40 = 575 pixels, so a strip of 40 pixels from the last screen stays in
    // view.
    EXPECT_EQ(preview()->GetViewer()->GetScrollY() - y, 615 - 40);
    preview()->SetZoom(3, 1.0, -1, -1);
    viewPtr()->GoToPage(0, nullptr);
    // The posted command (3254, Next Page) reaches the view, which shows the next page.
    const int top = preview()->GetViewer()->GetScrollY();
    preview()->PageDown();
    // In fit page the command is posted and not carried out on the spot, so the page and the
    // offset are unchanged until the messages are delivered.
    EXPECT_EQ(viewPtr()->GetCurrentPage(), 0);
    EXPECT_EQ(preview()->GetViewer()->GetScrollY(), top);
    qx::platform::deliverPostedMessages();
    EXPECT_EQ(viewPtr()->GetCurrentPage(), 1);
    EXPECT_GT(preview()->GetViewer()->GetScrollY(), top);
}

TEST_F(ViewTest, WheelScrollsTwentyPixelsPerLinePerNotch)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(5));
    // Fixes the number of lines per notch, which would otherwise depend on the system's setting.
    preview()->GetInput()->SetWheelLines(3);
    // One notch is 120 and a negative amount moves down: 3 lines of 20 pixels make 60. The
    // opposite notch brings the offset back to 0.
    preview()->GetInput()->HandleWheel(0, -120, QPoint(10, 10));
    EXPECT_EQ(preview()->GetViewer()->GetScrollY(), 60);
    preview()->GetInput()->HandleWheel(0, 120, QPoint(10, 10));
    EXPECT_EQ(preview()->GetViewer()->GetScrollY(), 0);
}

TEST_F(ViewTest, HighlightsAreBlendedOnce)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(1));
    render();
    PageRecord* record = preview()->GetPageRecord(0);
    QImage image(preview()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter dc(&image);
    // The rectangle is in page coordinates. Where it lands in the window is taken from the
    // record's highlight region after the call.
    const std::vector<qx::pdfcore::Rect> rects = {{100, 600, 200, 700}};
    record->PaintRegion(&dc, rects, 1, 0);
    const QRect r = record->highlightRegion.boundingRect();
    ASSERT_FALSE(r.isEmpty());
    const QRgb once = image.pixel(r.center());
    EXPECT_NE(once, qRgb(255, 255, 255));
    record->PaintRegion(&dc, rects, 1, 0);
    // The second call covers an area that is already highlighted. Blending it again would change
    // the colour, so an equal pixel shows that the region remembers what has been painted.
    EXPECT_EQ(image.pixel(r.center()), once);
}

TEST_F(ViewTest, ShowingRulersMovesThePageWindow)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(1));
    CPE_ShowView* container = viewPtr()->GetContainer();
    const int t = qx::view::RulerThickness();
    // The vertical scroll bar keeps its column at the right.
    const int right = container->width() - t;
    container->SetRulersVisible(1);
    // With a ruler on the left and one on top, both of thickness t, the page window starts at (t,
    // t). It loses t of its height, and t of the width that the scroll bar's column had left it.
    EXPECT_EQ(preview()->geometry(), QRect(t, t, right - t, container->height() - t));
    container->SetRulersVisible(0);
    EXPECT_EQ(preview()->geometry(), QRect(0, 0, right, container->height()));
    // A go-to-page request with the page count as index is ignored.
    container->GoToPage(1, nullptr);
    EXPECT_EQ(preview()->GetViewer()->GetScrollY(), 0);
}

TEST_F(ViewTest, ScrollBarsShowBesideThePagesAndScrollThem)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(5));
    CPE_ShowView* container = viewPtr()->GetContainer();
    QScrollBar* vertical = container->GetScrollBar(qx::view::SB_VERT);
    QScrollBar* horizontal = container->GetScrollBar(qx::view::SB_HORZ);
    ASSERT_NE(vertical, nullptr);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_EQ(preview()->GetScrollBarCtrl(qx::view::SB_VERT), vertical);
    const int t = qx::view::RulerThickness();
    // Asks for the bar's own state. Qt's `isVisible` would also be false when a parent is not on
    // the screen.
    auto shown = [](QScrollBar* b) { return !b->isHidden(); };

    // Five pages are taller than the window; at this zoom they are not wider.
    preview()->SetZoom(1, 0.5, -1, -1);
    EXPECT_TRUE(shown(vertical));
    EXPECT_TRUE(vertical->isEnabled());
    EXPECT_FALSE(shown(horizontal));
    EXPECT_EQ(vertical->geometry(), QRect(container->width() - t, 0, t, container->height()));
    EXPECT_EQ(preview()->geometry(), QRect(0, 0, container->width() - t, container->height()));

    // Wider pages bring the horizontal bar under the page window.
    preview()->SetZoom(1, 4.0, -1, -1);
    EXPECT_TRUE(shown(horizontal));
    EXPECT_TRUE(horizontal->isEnabled());
    // The horizontal bar takes its height from the page window. It also ends t pixels before the
    // right edge, which keeps it clear of the vertical bar's column.
    EXPECT_EQ(preview()->height(), container->height() - t);
    EXPECT_EQ(horizontal->geometry(), QRect(0, container->height() - t, container->width() - t, t));

    // The bars' actions scroll the pages and the bars follow.
    const int y = preview()->GetViewer()->GetScrollY();
    // Triggering an action does what a click on the bar does, so this covers the way from the bar
    // to the pages. The value checks cover the way back.
    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_GT(preview()->GetViewer()->GetScrollY(), y);
    EXPECT_EQ(vertical->value(), preview()->GetViewer()->GetScrollY());
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The horizontal offset started at 0, so after a single step it equals the step itself.
    EXPECT_EQ(preview()->GetViewer()->GetScrollX(), preview()->GetHorzStep());
    EXPECT_EQ(horizontal->value(), preview()->GetViewer()->GetScrollX());
    vertical->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(preview()->GetViewer()->GetScrollY(), 0);
    // A move of the box that is not a drag (the wheel over the bar) scrolls at once.
    vertical->setSliderPosition(300);
    EXPECT_EQ(preview()->GetViewer()->GetScrollY(), 300);

    // Back to narrow pages: the horizontal bar goes and the window takes its room.
    preview()->SetZoom(1, 0.5, -1, -1);
    EXPECT_FALSE(shown(horizontal));
    EXPECT_EQ(preview()->height(), container->height());
}

TEST_F(ViewTest, CommandsReachTheViewByMessageAndByTheFramesEntry)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(4));
    render();
    CPE_View* v = viewPtr();
    // Two ways lead to the same handling: a message sent to the view, which answers 1, and a
    // direct call to `ExecuteCommand`, which the frame uses.
    EXPECT_EQ(v->sendMessage(qx::view::WM_COMMAND, qx::view::kCmdLastPage), 1);
    EXPECT_EQ(v->GetCurrentPage(), 3);
    EXPECT_GT(preview()->GetViewer()->GetScrollY(), 0);
    EXPECT_TRUE(v->ExecuteCommand(qx::view::kCmdFirstPage));
    EXPECT_EQ(v->GetCurrentPage(), 0);
    EXPECT_TRUE(v->ExecuteCommand(3219));  // 150%
    EXPECT_EQ(preview()->GetViewer()->GetZoomMode(), 1);
    EXPECT_DOUBLE_EQ(preview()->GetViewer()->GetZoom(), 1.5);
    // An id that the view does not know gives false, so a caller can offer it elsewhere.
    EXPECT_FALSE(v->ExecuteCommand(57600));

    qx::view::PDE_CmdUI previous, next, actual;
    EXPECT_TRUE(v->UpdateCommand(qx::view::kCmdPreviousPage, previous));
    EXPECT_TRUE(v->UpdateCommand(qx::view::kCmdNextPage, next));
    EXPECT_TRUE(v->UpdateCommand(qx::view::kCmdActualSize, actual));
    // The view is back on page 0 of 4, so there is nothing before it but pages after it.
    EXPECT_FALSE(previous.enabled);
    EXPECT_TRUE(next.enabled);
    EXPECT_TRUE(actual.checkSet);
    EXPECT_FALSE(actual.checked);
    EXPECT_TRUE(v->ExecuteCommand(qx::view::kCmdActualSize));
    EXPECT_TRUE(v->UpdateCommand(qx::view::kCmdActualSize, actual));
    EXPECT_TRUE(actual.checked);

    // The go-to-page dialog's answer is a page number from 1.
    qx::view::SetViewDialogs({[](int current, int count, int* number) {
                                  // The dialog is given the current page as an index from 0, while
                                  // its answer counts from 1: 3 leads to index 2 below.
                                  EXPECT_EQ(current, 0);
                                  EXPECT_EQ(count, 4);
                                  *number = 3;
                                  return true;
                              },
        {}});
    EXPECT_EQ(v->sendMessage(qx::view::WM_COMMAND, qx::view::kCmdGoToPage), 1);
    // The dialogs are shared by all views, so the test's answer is removed before other tests run.
    qx::view::SetViewDialogs({});
    EXPECT_EQ(v->GetCurrentPage(), 2);
}

TEST_F(ViewTest, TheActiveViewHearsPageChangesAndFindsItsPageViews)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(5));
    render();
    CPE_DocumentImpl* doc = source->GetFacade();
    IPDE_DocView* dv = viewPtr()->GetDocView();
    EXPECT_EQ(doc->GetCurrentDocView(), dv);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(preview()->GetPageView(i), nullptr);
        // The same page view has to be found by position in the window, through the document view
        // and through the window handle.
        EXPECT_EQ(doc->GetPage(i)->GetPageViewOfDocView(dv), preview()->GetPageView(i));
        EXPECT_EQ(doc->GetPage(i)->GetPageViewByWnd(preview()), preview()->GetPageView(i));
    }
    // The page window moves on its own; the view hears of the new page (message 1025).
    preview()->ShowPage(3, 1);
    render();
    qx::platform::deliverPostedMessages();
    EXPECT_EQ(viewPtr()->GetCurrentPage(), 3);

    // Fetched before the frame goes. The document lives on in `source`, so the page can still be
    // asked afterwards whether closing the view took its page view off the list.
    IPDE_PEPage* page = doc->GetPage(0);
    frame.reset();
    EXPECT_EQ(page->CountPageViews(), 0);
    EXPECT_EQ(doc->GetCurrentDocView(), nullptr);
}

std::vector<PageSpec> pagesWithLinks()
{
    std::vector<PageSpec> pages = qx::viewer::test::letterPages(1);
    pages[0].extra =
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
    // Both lines are 24 points high with their baselines at 700 and 600. The link test aims at y =
    // 708 and 608, which is inside the letters.
    pages[0].content = "BT /F1 24 Tf 72 700 Td (see www.example.com now) Tj ET\n"
                       "BT /F1 24 Tf 72 600 Td (mail bob@example.com now) Tj ET\n";
    return pages;
}

class WindowServicesTest : public ViewTest {
protected:
    void SetUp() override
    {
        // The base class creates the application that the tools are registered with, so it has to
        // come first. The tool factory is set before the registration that uses it.
        ViewTest::SetUp();
        app->SetBuiltinToolFactory(qx::view::ViewToolFactory());
        app->RegisterBuiltinTools();
        qx::view::SetUrlOpener([this](const QString& address) {
            opened.push_back(address);
            return true;
        });
    }
    void TearDown() override
    {
        // The opener refers to this fixture, so it is removed before the rest is taken down.
        qx::view::SetUrlOpener({});
        ViewTest::TearDown();
    }
    // Lets tests name a point on page 0 in page coordinates and get the window pixel at the
    // present zoom and scroll offset.
    QPoint device(float x, float y)
    {
        int dx = 0, dy = 0;
        preview()->GetPageView(0)->PagePointToDevice(x, y, &dx, &dy);
        return {dx, dy};
    }
    void mouse(
        QEvent::Type type, const QPoint& pt, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // As in Qt's own events, `button` is the one that changed and `buttons` the state after
        // it, which is why a release comes with no buttons held.
        QMouseEvent e(type, QPointF(pt), preview()->mapToGlobal(QPointF(pt)), button, buttons,
            Qt::NoModifier);
        QApplication::sendEvent(preview(), &e);
    }
    void click(const QPoint& pt)
    {
        mouse(QEvent::MouseButtonPress, pt, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, pt, Qt::LeftButton, Qt::NoButton);
    }
    std::vector<QString> opened;
};

TEST_F(WindowServicesTest, TimersAndCursorsOfTheHandTool)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(2));
    render();
    preview()->StartWindowTimer(qx::view::kTimerHover, 200);
    EXPECT_TRUE(preview()->hasWindowTimer(qx::view::kTimerHover));
    preview()->StopWindowTimer(qx::view::kTimerHover);
    EXPECT_FALSE(preview()->hasWindowTimer(qx::view::kTimerHover));

    // Qt mouse events go through the window's chain to the host's hand tool.
    auto* hand = dynamic_cast<CPE_HandTool*>(app->GetCurrentTool());
    ASSERT_NE(hand, nullptr);
    const QPoint p = device(300, 400);
    mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    // The press has gone through the window's chain to the tool: it starts the drag, and the tool
    // sets the cursor by way of the window, which maps its id to a Qt shape.
    EXPECT_TRUE(hand->IsDragging());
    EXPECT_EQ(preview()->GetWindowCursorId(), qx::view::kCursorClosedHand);
    EXPECT_EQ(preview()->cursor().shape(), Qt::ClosedHandCursor);
    mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(hand->IsDragging());
    EXPECT_EQ(preview()->cursor().shape(), Qt::OpenHandCursor);
}

TEST_F(WindowServicesTest, TextLinksOpenWebAddressesAndRefuseMailWhileRestricted)
{
    // Prompts are caught and recorded for the length of this test, so the warning can be checked
    // and no message box blocks the run.
    qx::platform::ScriptedPrompter prompts;
    qx::platform::ScopedPrompter scope(&prompts);
    source = std::make_unique<CPE_DocSource>();
    open(pagesWithLinks());
    render();
    const QPoint web = device(200, 708);
    const QPoint mail = device(200, 608);
    auto* link = preview()->FindTextLinkAt(web.x(), web.y());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetDataType(), QByteArray("TextLink"));
    EXPECT_EQ(link->target, "http://www.example.com");
    // The list is kept while the text is unchanged.
    EXPECT_EQ(preview()->FindTextLinkAt(web.x(), web.y()), link);
    EXPECT_EQ(preview()->FindTextLinkAt(device(500, 300).x(), device(500, 300).y()), nullptr);

    // Over a link the pointer handler shows the link cursor; a click opens it.
    mouse(QEvent::MouseMove, web, Qt::NoButton, Qt::NoButton);
    // Checked after a move with no button held, so the cursor depends on hovering alone.
    EXPECT_EQ(preview()->GetWindowCursorId(), qx::view::kCursorLink);
    click(web);
    EXPECT_EQ(opened, std::vector<QString> {"http://www.example.com"});

    // A mail address is refused with a warning while document actions are restricted.
    click(mail);
    // Still the one web address: the mail link raised a warning instead of reaching the opener.
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(prompts.count(qx::platform::PromptKind::MessageBox), 1);
    EXPECT_TRUE(prompts.last().text.contains("bob@example.com"));
    EXPECT_EQ(prompts.last().flags, qx::platform::MB_ICONEXCLAMATION);

    // Turning the preference off hides the links; an unknown object is not run.
    thePreferences().extractUrl = 0;
    EXPECT_EQ(preview()->FindTextLinkAt(web.x(), web.y()), nullptr);
    // The preference is global, so it is put back at once for the checks below and for later
    // tests.
    thePreferences().extractUrl = 1;
    // The address of a plain integer serves as an object that is not in the window's list of
    // links. The call has to refuse it with 0.
    int stranger = 0;
    EXPECT_EQ(preview()->RunTextLink(preview()->GetPageView(0), &stranger, web), 0);
    // Leading blanks and the mailto prefix are accepted. An @ inside a web address does not make
    // it mail, nor does a name whose host part has no dot.
    EXPECT_TRUE(qx::view::IsMailAddress("  mailto:bob@example.com"));
    EXPECT_FALSE(qx::view::IsMailAddress("http://a@b.com"));
    EXPECT_FALSE(qx::view::IsMailAddress("bob@example"));
}

TEST_F(WindowServicesTest, GuidesAreCaughtAndDraggedOnlyWhenShown)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(1));
    render();
    auto* pv = dynamic_cast<CPE_PageViewImpl*>(preview()->GetPageView(0));
    ASSERT_NE(pv, nullptr);
    pv->AddGuideY(500);
    const QPoint on = device(300, 500);
    // The guide exists, and the point is exactly on it, but guides are not shown yet, so it cannot
    // be caught.
    EXPECT_FALSE(preview()->IsGuideNear(pv, on));
    viewPtr()->GetContainer()->ShowGuides();
    EXPECT_TRUE(preview()->IsGuideNear(pv, on));
    // 30 pixels below the line is too far to catch it.
    EXPECT_FALSE(preview()->IsGuideNear(pv, on + QPoint(0, 30)));
    ASSERT_TRUE(preview()->BeginGuideDrag(pv, on));
    EXPECT_TRUE(preview()->IsGuideDragging());
    const QPoint to = device(300, 450);
    preview()->MoveGuideTo(pv, on + QPoint(0, 10));
    // The drop point decides where the guide ends up, not the move before it.
    preview()->DropGuide(pv, to);
    EXPECT_FALSE(preview()->IsGuideDragging());
    ASSERT_EQ(pv->GuidesY().size(), 1u);
    // The position went from page to pixels and back, so a difference of up to 2 is allowed for
    // rounding.
    EXPECT_NEAR(pv->GuidesY()[0], 450, 2);
}

}  // namespace

namespace {

using namespace qx::view;

// Starts from a fresh state each time and fails the test if the view does not know the command, so
// callers can go straight to the fields.
qx::view::PDE_CmdUI updated(CPE_View* view, int id)
{
    qx::view::PDE_CmdUI ui;
    EXPECT_TRUE(view->UpdateCommand(id, ui)) << id;
    return ui;
}

TEST_F(ViewTest, LayoutCommandsAndTheirRules)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(4));
    render();
    CPE_View* v = viewPtr();
    IPDE_PDViewer* viewer = preview()->GetViewer();
    // Four panes: the continuous and facing layouts are greyed, and every layout is single page.
    v->SetSplitPane(1);
    for (int id : {kCmdEnableScrolling, kCmdTwoPageView, kCmdTwoPageScrolling, kCmdAutoScroll})
        EXPECT_FALSE(updated(v, id).enabled) << id;
    // The command is recognised even while greyed, hence true, but with four panes the layout
    // stays at 0, the single page.
    EXPECT_TRUE(v->ExecuteCommand(kCmdTwoPageScrolling));
    EXPECT_EQ(viewer->GetLayoutMode(), 0);
    EXPECT_TRUE(updated(v, kCmdSinglePage).checked);
    v->SetSplitPane(0);
    struct Case {
        int id;
        int layout;
    };
    // The numbers are the viewer's layout modes: 0 single page, 1 continuous, 2 two pages, 3 two
    // pages continuous. After each command exactly the matching entry may be checked.
    for (const Case& c : {Case {kCmdTwoPageScrolling, 3}, Case {kCmdTwoPageView, 2},
             Case {kCmdEnableScrolling, 1}, Case {kCmdSinglePage, 0}}) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(v->ExecuteCommand(c.id));
        EXPECT_EQ(viewer->GetLayoutMode(), c.layout);
        for (int other :
            {kCmdSinglePage, kCmdEnableScrolling, kCmdTwoPageView, kCmdTwoPageScrolling}) {
            const PDE_CmdUI ui = updated(v, other);
            EXPECT_TRUE(ui.enabled);
            EXPECT_EQ(ui.checked, other == c.id) << other;
        }
    }
    EXPECT_TRUE(updated(v, kCmdReverseView).enabled);
    EXPECT_FALSE(updated(v, kCmdReverseView).checked);
    EXPECT_TRUE(v->ExecuteCommand(kCmdReverseView));
    EXPECT_TRUE(viewer->IsReverseOrder());
    EXPECT_TRUE(updated(v, kCmdReverseView).checked);
    // The starting value is read and not assumed, so the test holds whichever way the cover page
    // is set.
    const BOOL cover = viewer->IsCoverPage();
    EXPECT_TRUE(v->ExecuteCommand(kCmdCoverPage));
    EXPECT_NE(viewer->IsCoverPage(), cover);
    EXPECT_EQ(updated(v, kCmdCoverPage).checked, !cover);
}

TEST_F(ViewTest, OnePageDocumentKeepsSinglePageAndNoReverseView)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(1));
    render();
    CPE_View* v = viewPtr();
    EXPECT_TRUE(updated(v, kCmdSinglePage).checked);
    EXPECT_FALSE(updated(v, kCmdReverseView).enabled);
    // With one page there is nothing to pair or to reverse, so both commands are greyed.
    EXPECT_FALSE(updated(v, kCmdTwoPageView).enabled);
}

TEST_F(ViewTest, RotationTurnsTheViewOnlyAndFourTurnsComeBack)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(2));
    render();
    CPE_View* v = viewPtr();
    IPDE_PDViewer* viewer = preview()->GetViewer();
    // Rotation counts quarter turns from 0 to 3 and wraps: the fourth turn right goes from 3 to 0,
    // and the first turn left from 0 to 3.
    for (int expected : {1, 2, 3, 0}) {
        EXPECT_TRUE(v->ExecuteCommand(kCmdRotateRight));
        EXPECT_EQ(viewer->GetRotation(), expected);
    }
    for (int expected : {3, 2, 1, 0}) {
        EXPECT_TRUE(v->ExecuteCommand(kCmdRotateLeft));
        EXPECT_EQ(viewer->GetRotation(), expected);
    }
    EXPECT_TRUE(updated(v, kCmdRotateRight).enabled);
    // Turning the view must not mark the document as changed, since the pages themselves stay as
    // they are.
    EXPECT_EQ(source->GetFacade()->IsModified(), 0);
}

TEST_F(ViewTest, RulersGuidesAndLineWeightsToggle)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(2));
    render();
    CPE_View* v = viewPtr();
    for (int id : {kCmdRulers, kCmdGuides, kCmdLineWeights}) {
        SCOPED_TRACE(id);
        // Read first, because the three toggles need not start out the same; after two runs each
        // has to be back at this value.
        const bool before = updated(v, id).checked;
        EXPECT_TRUE(v->ExecuteCommand(id));
        EXPECT_EQ(updated(v, id).checked, !before);
        EXPECT_TRUE(v->ExecuteCommand(id));
        EXPECT_EQ(updated(v, id).checked, before);
    }
    // The loop left the rulers as it found them, so this one run switches them on and the
    // container has to show it.
    EXPECT_TRUE(v->ExecuteCommand(kCmdRulers));
    EXPECT_TRUE(v->GetContainer()->GetRulerVisible());
}

TEST_F(ViewTest, PanelAndToolbarRulesFollowTheFrame)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(2));
    render();
    CPE_View* v = viewPtr();
    EXPECT_FALSE(updated(v, kCmdNavPanels).enabled);
    EXPECT_FALSE(updated(v, kCmdResetPanels).enabled);
    // The same two commands depend on the frame's answer, and the label of the panels command
    // follows whether all panels are hidden.
    frame->panelsDisabled = 0;
    EXPECT_EQ(updated(v, kCmdNavPanels).text, QStringLiteral("S&how Navigation Panels"));
    EXPECT_TRUE(v->ExecuteCommand(kCmdNavPanels));
    EXPECT_TRUE(v->IsPanelsShown());
    frame->allPanelsHidden = 0;
    EXPECT_EQ(updated(v, kCmdNavPanels).text, QStringLiteral("H&ide Navigation Panels"));
    // No panel handler for the toggle command: unchecked.
    const PDE_CmdUI toggle = updated(v, kCmdPanelFirst);
    EXPECT_TRUE(toggle.checkSet);
    EXPECT_FALSE(toggle.checked);

    frame->shownToolbar = kCmdToolbarFirst + 2;
    // Toolbar commands are consecutive ids, and the frame reports the third one as shown, so its
    // neighbour stays unchecked.
    EXPECT_TRUE(updated(v, kCmdToolbarFirst + 2).checked);
    EXPECT_FALSE(updated(v, kCmdToolbarFirst).checked);
    CPE_AppImpl::DisplayModeHooks hooks;
    // Here the application as a whole reports full screen, which greys the toolbar commands and
    // read mode whatever the frame says.
    hooks.isFullScreen = [] { return BOOL(1); };
    app->SetDisplayModeHooks(hooks);
    for (int id : {kCmdToolbarFirst, kCmdToolbarFirst + 2, kCmdToolbarLast, kCmdReadMode})
        EXPECT_FALSE(updated(v, id).enabled) << id;
    app->SetDisplayModeHooks({});
}

TEST_F(ViewTest, FullScreenFitsOnePageAndRestoresTheLayoutAndZoom)
{
    source = std::make_unique<CPE_DocSource>();
    open(qx::viewer::test::letterPages(3));
    render();
    CPE_View* v = viewPtr();
    IPDE_PDViewer* viewer = preview()->GetViewer();
    thePreferences().fullScreenDisplayMode = 1;
    thePreferences().fullScreenDisplayBookmark = 0;
    frame->allPanelsHidden = 0;
    // Two pages continuous at 150% differs from full screen in both layout and zoom mode, so the
    // checks after leaving can tell a real restore from values left over.
    EXPECT_TRUE(v->ExecuteCommand(kCmdTwoPageScrolling));
    EXPECT_TRUE(v->ExecuteCommand(3219));
    ASSERT_DOUBLE_EQ(viewer->GetZoom(), 1.5);

    EXPECT_EQ(v->EnterFullScreen(), 1);
    EXPECT_TRUE(v->IsFullScreen());
    EXPECT_TRUE(v->IsFullScreenLayoutApplied());
    EXPECT_EQ(viewer->GetLayoutMode(), 0);
    EXPECT_EQ(viewer->GetZoomMode(), 3);
    EXPECT_TRUE(frame->allPanelsHidden);
    EXPECT_FALSE(preview()->AreScrollBarsShown());
    EXPECT_EQ(preview()->GetTransitionState(), 1);
    // Applying again changes nothing.
    v->ApplyFullScreenLayout();
    EXPECT_EQ(viewer->GetZoomMode(), 3);

    v->ExitFullScreen();
    EXPECT_FALSE(v->IsFullScreen());
    EXPECT_FALSE(v->IsFullScreenLayoutApplied());
    EXPECT_EQ(preview()->GetTransitionState(), 3);
    EXPECT_EQ(viewer->GetLayoutMode(), 3);
    EXPECT_EQ(viewer->GetZoomMode(), 1);
    EXPECT_DOUBLE_EQ(viewer->GetZoom(), 1.5);
    EXPECT_FALSE(frame->allPanelsHidden);
    EXPECT_TRUE(preview()->AreScrollBarsShown());
}

}  // namespace

// The function is static and works on plain numbers, so no fixture and no window are needed.
TEST(ViewWndRotateSide, QuarterTurnsMoveTheSidesAndOtherValuesStay)
{
    struct Case {
        int side, rotation, expected;
    };
    // With rotation 1 each side moves on by one and 3 wraps to 0. With rotation 2 each moves back
    // by one, so 0 becomes 3. With rotation 0, sides 2 and 3 both answer 0. Sides outside 0 to 3,
    // such as 5 and -1, come back unchanged, as does side 2 with rotation 3.
    for (const Case& c : {Case {0, 1, 1}, Case {1, 1, 2}, Case {2, 1, 3}, Case {3, 1, 0},
             Case {0, 2, 3}, Case {1, 2, 0}, Case {2, 2, 1}, Case {3, 2, 2}, Case {3, 0, 0},
             Case {2, 0, 0}, Case {5, 1, 5}, Case {-1, 2, -1}, Case {2, 3, 2}})
        EXPECT_EQ(CPE_ViewWnd::RotateSide(c.side, c.rotation), c.expected)
            << c.side << ' ' << c.rotation;
}
