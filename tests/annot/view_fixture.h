// Shared by the annotation tests that need a real document view: the pages shown in a view of
// their own frame, with the undo module loaded.
#pragma once

#include "annot_fixture.h"

#include "editing/undo_module.h"
#include "platform/messages.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <QImage>
#include <QMainWindow>

namespace qx::annot::test {

class AnnotViewFrame : public qx::platform::MessageWindowOf<QMainWindow>, public IPE_ViewFrame {};

class AnnotViewTest : public AnnotTestBase {
protected:
    void addModules() override { app->SetModuleFactory(qx::host::kRowUndo, &CreateUndoModule); }
    void TearDown() override
    {
        frames.clear();
        viewDocument.reset();
        closeDocument();
        AnnotTestBase::TearDown();
    }

    // Opens the pages with the handler registered and shows them in a view; pv is page 0's.
    void show(const std::vector<PageSpec>& pages, IPDE_AnnotHandler* handler)
    {
        module->RegisterAnnotHandler(handler);
        open(pages);
        viewDocument = std::make_unique<CPE_ViewDocument>(source->GetFacade(), source.get());
        auto frame = std::make_unique<AnnotViewFrame>();
        view = new CPE_View(viewDocument.get());
        frame->setCentralWidget(view);
        frame->resize(700, 900);
        frame->show();
        view->resize(700, 900);
        view->OnInitialUpdate();
        frames.push_back(std::move(frame));
        QImage image(view->GetPreview()->size(), QImage::Format_ARGB32_Premultiplied);
        view->GetPreview()->Paint(&image, view->GetPreview()->rect());
        pv = view->GetPreview()->GetPageView(0);
        ASSERT_NE(pv, nullptr);
    }

    std::unique_ptr<CPE_ViewDocument> viewDocument;
    std::vector<std::unique_ptr<AnnotViewFrame>> frames;
    CPE_View* view = nullptr;
    IPDE_PageView* pv = nullptr;
};

}  // namespace qx::annot::test
