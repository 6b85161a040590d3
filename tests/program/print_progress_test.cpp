// Printing over the running program: a print manager's job on the document open in the window
// runs on the progress dialog's worker thread, and Cancel, clicked while sheet 3 prints, leaves
// sheets 1 and 2 whole in the queue's job; the view's print provider answers with the document's
// snapshot area.
#include "program_fixture.h"

#include "cups_server.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "print/print_provider.h"
#include "print/printer_mgr.h"
#include "print/progress_dialog.h"
#include "print/quiet_printer.h"
#include "shell/main_frame.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <array>

#include <semaphore>

namespace {

using qx::test::CupsServer;
using qx::test::ProgramFixture;

// Holds the job after its second sheet until the test lets it go on.
class GatedProgress : public CPDE_PrinterProgressCtrl {
public:
    using CPDE_PrinterProgressCtrl::CPDE_PrinterProgressCtrl;
    std::binary_semaphore gate {0};
    void OnSheetPrinted(int done, int total) override
    {
        CPDE_PrinterProgressCtrl::OnSheetPrinted(done, total);
        if (done == 1)
            gate.acquire();
    }
};

TEST(PrintProgress, CancelWhileSheetThreePrintsKeepsSheetsOneAndTwoWhole)
{
    CupsServer& server = CupsServer::shared();
    ASSERT_TRUE(server.running()) << server.error().toStdString();
    ASSERT_TRUE(server.removeAllQueues());
    ASSERT_TRUE(server.addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(6));
    qx::pdfcore::Document* doc = program.ActiveView()->GetDocFacade()->GetPDFDocument();
    ASSERT_NE(doc, nullptr);
    auto* mgr = static_cast<CPDE_PrinterMgrImpl*>(
        CreatePrinterMgrForDocument(QStringLiteral("six.pdf"), doc, nullptr));
    mgr->SetPageRange(0, 0, 0);
    CPDE_QuietPrinter engine;
    engine.Bind(mgr->Settings(), &mgr->Processor(), &mgr->Store(), mgr->Provider());
    mgr->Processor().ResetPageCache();
    ASSERT_EQ(engine.Prepare(), 1);

    GatedProgress dialog(&engine, program.MainFrame());
    bool clicked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (clicked || !dialog.isVisible() ||
            dialog.statusText()->text() != QLatin1String("Printing sheet 2 of 6: 33%"))
            return;
        clicked = true;
        QPushButton* cancel = nullptr;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QLatin1String("Cancel") && button->isVisible() &&
                button->isEnabled())
                cancel = button;
        ASSERT_NE(cancel, nullptr);
        QTest::mouseClick(cancel, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible()) << "Cancel waits for the job";
        dialog.gate.release();
    });
    poll.start();
    const QList<int> before = server.printedJobs();
    EXPECT_EQ(dialog.DoModal(), int(QDialog::Rejected));
    poll.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(dialog.JobResult(), 1);
    EXPECT_EQ(engine.CancelRequested.load(), 1);
    ASSERT_GT(engine.LastJobId(), 0);
    EXPECT_FALSE(before.contains(engine.LastJobId()));
    auto printed =
        qx::pdfcore::Document::openMemory(server.waitForJob(engine.LastJobId()).document);
    ASSERT_TRUE(printed.ok());
    EXPECT_EQ(printed.document.pageCount(), 2);
    mgr->Release();
}

TEST(PrintProvider, TheSnapshotAreaOfTheViewsDocument)
{
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(2));
    CReader_PrintProviderEx provider(program.ActiveView());
    std::array<float, 4> area {};
    int page = -1;
    EXPECT_EQ(provider.GetSnapshotWindow(), nullptr);
    EXPECT_EQ(provider.GetSelectedArea(area, page, 0), 0);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    QWidget window;
    doc->SetSnapshotArea(&window, 10, 200, 100, 300, 1);
    EXPECT_EQ(provider.GetSnapshotWindow(), &window);
    ASSERT_EQ(provider.GetSelectedArea(area, page, 0), 1);
    EXPECT_EQ(area, (std::array<float, 4> {10, 200, 100, 300}));
    EXPECT_EQ(page, 1);
    doc->SetSnapshotArea(nullptr, 0, 0, 0, 0, 0);
}

}  // namespace
