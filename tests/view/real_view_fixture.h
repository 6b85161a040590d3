// A real document view window over a generated PDF: the document source and facade, the view
// with its page container and page window, shown in a main window offscreen.
#pragma once

#include "document/doc_source.h"
#include "document/document_impl.h"
#include "host/app_impl.h"
#include "view/doc_view_impl.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/page_viewer.h"

#include "../viewer/viewer_fixture.h"

#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qx::view::test {

// Builds a view window over a generated PDF and takes it down again after the test. open() writes
// the PDF into a temporary directory, loads it through the document source, gives its facade to
// the application and puts a CPE_View into a main window. render() then drives the preview's timer
// handler by hand, so a test can go on from a finished rendering pass. The accessors start from
// the frame's central widget, so they can be used only between open() and TearDown().
class RealViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qx::viewer::test::ensureApp(); }
    void SetUp() override { app = std::make_unique<CPE_AppImpl>(); }
    void TearDown() override
    {
        // The frame owns the view as its central widget, and the view was built on a raw pointer
        // to the document, so the window has to go before the document.
        frame.reset();
        // A test that never called open() has no source. Otherwise the application gives up the
        // facade while the source it came from still exists.
        if (source)
            app->RemoveDocument(source->GetFacade());
        document.reset();
        source.reset();
        app.reset();
    }

    void open(const std::vector<qx::viewer::test::PageSpec>& pages, QSize size = {600, 800})
    {
        path = dir.filePath(QStringLiteral("doc.pdf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qx::viewer::test::buildPdf(pages));
        f.close();
        source = std::make_unique<CPE_DocSource>();
        source->CreateFacade();
        ASSERT_EQ(source->LoadDocument(&path, 0), 1);
        source->GetFacade()->AttachSource(source->GetProvider());
        app->AddOpenDocument(source->GetFacade());
        document = std::make_unique<CPE_ViewDocument>(source->GetFacade(), source.get());
        frame = std::make_unique<QMainWindow>();
        auto* view = new CPE_View(document.get());
        frame->setCentralWidget(view);
        frame->resize(size);
        frame->show();
        view->resize(size);
        view->OnInitialUpdate();
        view->resize(size);
        qx::platform::deliverPostedMessages();
        render();
    }
    // Runs a rendering pass to its end, which marks the pages in view as shown.
    void render()
    {
        QImage image(preview()->size(), QImage::Format_ARGB32_Premultiplied);
        preview()->Paint(&image, preview()->rect());
        // The limit of 200 ticks keeps a rendering that does not end from hanging the test.
        for (int i = 0; i < 200 && preview()->IsRendering(); ++i)
            preview()->OnTimerTick(qx::view::kTimerRender);
        qx::platform::deliverPostedMessages();
    }
    CPE_View* view() { return static_cast<CPE_View*>(frame->centralWidget()); }
    CPE_DocViewImpl* docView() { return view()->GetDocView(); }
    CPE_Preview* preview() { return view()->GetPreview(); }
    IPDE_PDViewer* viewer() { return preview()->GetViewer(); }

    std::unique_ptr<CPE_AppImpl> app;
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<CPE_DocSource> source;
    std::unique_ptr<CPE_ViewDocument> document;
    std::unique_ptr<QMainWindow> frame;
};

}  // namespace qx::view::test
