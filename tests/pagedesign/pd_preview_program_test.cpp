// The live preview over a page of a document open in the running program: what it paints of the
// page matches the PDF core's render of that page, and it follows the document's page count.
#include "interop.h"
#include "program_fixture.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "pagedesign/pd_dynamic_preview.h"
#include "pagedesign/pd_module.h"
#include "pagedesign/pd_preview_page.h"
#include "pdfcore/bitmap_qimage.h"
#include "pdfcore/page.h"
#include "pdfcore/render.h"
#include "shell/main_frame.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

TEST(PreviewInProgram, PaintsThePageAsTheCoreRendersIt)
{
    qx::test::ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(3));
    IPDE_App* app = program.Host();
    IPDE_PEDocument* doc = app->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    auto* module = dynamic_cast<CPDE_PageDesignModule*>(app->GetModuleByName("PageDesign"));
    ASSERT_NE(module, nullptr);

    auto* preview = new CPDE_PD_DynamicPreview(doc, module, program.MainFrame());
    preview->setGeometry(10, 10, 240, 300);
    preview->show();
    EXPECT_EQ(preview->GetPageCount(), 3);
    for (int page : {1, 0}) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(preview->SetPage(page));
        const QRect laidOut = preview->GetPreviewPage()->GetRect();
        const QImage shot =
            preview->grab().toImage().copy(laidOut).convertToFormat(QImage::Format_RGB32);

        const qx::pdfcore::Document& pdf = *doc->GetPDFDocument();
        // The core's view of the page, stretched to the laid-out size as the preview is.
        const qx::pdfcore::Rect box = qx::pdfcore::pageBox(pdf, page, qx::pdfcore::PageBox::Crop);
        qx::pdfcore::RenderOptions options;
        options.matrix = qx::pdfcore::Matrix::concat(qx::pdfcore::pageToDevice(pdf, page, 1),
            qx::pdfcore::Matrix::scale(
                float(laidOut.width()) / box.width(), float(laidOut.height()) / box.height()));
        options.clip = qx::pdfcore::IntRect {0, 0, laidOut.width(), laidOut.height()};
        const QImage core = qx::pdfcore::toQImage(qx::pdfcore::renderPage(pdf, page, options))
                                .convertToFormat(QImage::Format_RGB32);
        QImage difference;
        const double d = qx::test::pictureDifference(shot, core, &difference);
        EXPECT_LT(d, 0.02);
        if (d >= 0.02)
            difference.save(QDir(program.Folder()).filePath(QStringLiteral("difference.png")));
    }
    delete preview;
}

}  // namespace
