// The print progress dialog: its texts for sheets, image bands and files as the job posts them,
// Cancel raising the job's flag, and a real job run on its worker thread to the end, with the
// failure shown once the worker has ended.
#include "print/progress_dialog.h"

#include "print/print_settings.h"
#include "print/printer_mgr.h"
#include "print/printer_processer.h"
#include "print/printer_store.h"
#include "print/quiet_printer.h"

#include "cups_server.h"
#include "print_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <semaphore>

namespace {

using qx::test::CupsServer;

class ProgressDialogTest : public qx::test::PrintFixture {};

// Holds the job's last message until the test lets it go: the dialog stays up meanwhile.
class HeldProgress : public CPDE_PrinterProgressCtrl {
public:
    using CPDE_PrinterProgressCtrl::CPDE_PrinterProgressCtrl;
    // A test that stops early still lets the worker end.
    ~HeldProgress() override { gate.release(); }
    std::counting_semaphore<2> gate {0};
    void OnJobFinished() override
    {
        gate.acquire();
        CPDE_PrinterProgressCtrl::OnJobFinished();
    }
};

QPushButton* cancelButton(QDialog& dialog)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QLatin1String("Cancel"))
            return button;
    return nullptr;
}

TEST_F(ProgressDialogTest, TheTextsFollowTheJobsMessages)
{
    CPDE_QuietPrinter engine;
    qx::print::PrintSettings settings;
    qx::print::PrintFileEntry file;
    file.path = QStringLiteral("/tmp/second.pdf");
    settings.AllFiles.insert(1, &file);
    engine.Settings = &settings;
    HeldProgress dialog(&engine, nullptr);
    EXPECT_EQ(engine.ProgressTarget, &dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Progress"));
    EXPECT_EQ(dialog.statusText()->text(), QStringLiteral("Printing..."));
    EXPECT_EQ(dialog.bar()->property("qx_ctrl_id").toInt(), 1749);

    struct Step {
        std::function<void()> post;
        QString text;
        int value;
        int maximum;
    };
    const Step steps[] = {
        {[&] { dialog.OnSheetPrinted(0, 4); }, "Printing sheet 1 of 4: 25%", 1, 4},
        {[&] { dialog.OnSheetPrinted(1, 4); }, "Printing sheet 2 of 4: 50%", 2, 4},
        {[&] { dialog.OnSheetPrinted(2, 4); }, "Printing sheet 3 of 4: 75%", 3, 4},
        {[&] { dialog.OnSheetPrinted(3, 4); }, "Printing sheet 4 of 4: 100%", 4, 4},
        {[&] { dialog.OnBandRendered(1, 3); }, "Flattening : 33%", 1, 3},
        {[&] { dialog.OnBandRendered(2, 3); }, "Flattening : 66%", 2, 3},
        {[&] { dialog.OnBandRendered(3, 3); }, "Flattening : 100%", 3, 3},
    };
    for (const Step& step : steps) {
        step.post();
        qx::platform::deliverPostedMessages(&dialog);
        EXPECT_EQ(dialog.statusText()->text(), step.text);
        EXPECT_EQ(dialog.bar()->value(), step.value);
        EXPECT_EQ(dialog.bar()->maximum(), step.maximum);
    }

    // The file started: its path after the caption; a file not in the list gives the caption.
    dialog.show();
    dialog.OnFileStarted(1, 2);
    qx::platform::deliverPostedMessages(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Progress - '/tmp/second.pdf'"));
    dialog.OnFileStarted(5, 2);
    qx::platform::deliverPostedMessages(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Progress"));

    // Cancel twice: the flag is up, the dialog stays until the job ends.
    QPushButton* cancel = cancelButton(dialog);
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(engine.CancelRequested.load(), 1);
    EXPECT_TRUE(dialog.isVisible());
    // The job ends (it has no document): its last message closes the dialog.
    dialog.gate.release();
    QElapsedTimer clock;
    clock.start();
    while (dialog.isVisible() && clock.elapsed() < 10000) {
        QCoreApplication::processEvents();
        qx::platform::deliverPostedMessages(&dialog);
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(engine.ProgressTarget, nullptr);
}

class ProgressDialogOnCups : public qx::test::CupsPrintFixture {};

TEST_F(ProgressDialogOnCups, AJobRunsOnTheWorkerAndAFailureIsShownAfterIt)
{
    ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
    qx::test::PdfSpec spec;
    spec.pages = 4;
    const QString path = makePdf(QStringLiteral("four.pdf"), spec);
    for (const bool vanish : {false, true}) {
        SCOPED_TRACE(vanish ? "the printer goes away" : "the whole job");
        if (vanish && server().queues().isEmpty())
            ASSERT_TRUE(server().addQueue(QStringLiteral("QXTest"), QStringLiteral("QX"), true));
        m_prompter.clear();
        qx::print::PrintSettings settings;
        CPDE_PrinterProcesser processor;
        processor.SetPath(path);
        ASSERT_EQ(processor.LoadFile(path, QByteArray()), 1);
        processor.ResetPageCache();
        CPDE_PrinterStore store(m_reg.get());
        CPDE_QuietPrinter engine;
        engine.Bind(settings, &processor, &store, nullptr);
        ASSERT_EQ(engine.Prepare(), 1);
        if (vanish)
            ASSERT_TRUE(server().removeQueue(QStringLiteral("QXTest")));
        const QList<int> before = server().printedJobs();
        CPDE_PrinterProgressCtrl dialog(&engine, nullptr);
        EXPECT_EQ(dialog.DoModal(), int(QDialog::Rejected));
        if (vanish) {
            EXPECT_EQ(dialog.JobResult(), 0);
            EXPECT_FALSE(dialog.FailureText().isEmpty());
            EXPECT_EQ(messages(), QStringList({dialog.FailureText()}));
        } else {
            EXPECT_EQ(dialog.JobResult(), 1);
            EXPECT_EQ(dialog.statusText()->text(), QStringLiteral("Printing sheet 4 of 4: 100%"));
            EXPECT_TRUE(messages().isEmpty());
            ASSERT_GT(engine.LastJobId(), 0);
            EXPECT_FALSE(before.contains(engine.LastJobId()));
            auto printed =
                qx::pdfcore::Document::openMemory(server().waitForJob(engine.LastJobId()).document);
            ASSERT_TRUE(printed.ok());
            EXPECT_EQ(printed.document.pageCount(), 4);
        }
    }
}

}  // namespace
