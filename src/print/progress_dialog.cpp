/*
 * Shows a modal dialog while a worker thread runs the print engine. The first show event starts
 * the thread; the engine's reports are posted as messages, and the handlers set up in the
 * constructor turn them into bar, text and title. Cancelling only raises a flag in the engine, and
 * the dialog closes when the job-finished message arrives. Dialog and engine point at each other,
 * so the engine must outlive the dialog.
 */
#include "print/progress_dialog.h"

#include "host/registry_manager_globals.h"
#include "platform/prompts.h"
#include "print/print_host.h"
#include "print/print_settings.h"
#include "print/printer_mgr.h"
#include "ui/progress.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

#include <cmath>
#include <mutex>

namespace {

constexpr unsigned kSheetTextId = 5401;

// Dialog units of an 8-point dialog font to pixels.
QRect dialogRect(const QWidget* dialog, int x, int y, int w, int h)
{
    // A horizontal unit is a quarter of the average character width and a vertical one an eighth
    // of the font height. With a width of 6 and a height of 13, the Cancel button at 211, 14 lands
    // at pixel 317, 23.
    const QFontMetrics fm(dialog->font());
    const double bx = fm.averageCharWidth() / 4.0;
    const double by = fm.height() / 8.0;
    return QRect(int(std::lround(x * bx)), int(std::lround(y * by)), int(std::lround(w * bx)),
        int(std::lround(h * by)));
}

}  // namespace

CPDE_PrinterProgressCtrl::CPDE_PrinterProgressCtrl(CPDE_PrinterBasePrinter* engine, QWidget* parent)
    : MessageWindowOf<QDialog>(parent)
    , m_engine(engine)
{
    setWindowTitle(QStringLiteral("Progress"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // The font has to be set before the first dialogRect call, which measures it; a later change
    // would not move the controls.
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);
    setFixedSize(dialogRect(this, 0, 0, 271, 52).size());
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setProperty("qx_ctrl_id", 2);
    m_cancel->setGeometry(dialogRect(this, 211, 14, 43, 13));
    connect(m_cancel, &QPushButton::clicked, this, &CPDE_PrinterProgressCtrl::reject);
    m_bar = qx::ui::makeBar(this, true);
    m_bar->setProperty("qx_ctrl_id", kBarId);
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    m_bar->setGeometry(dialogRect(this, 7, 16, 200, 10));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_text = new QLabel(QStringLiteral("Printing..."), this);
    m_text->setProperty("qx_ctrl_id", kTextId);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setGeometry(dialogRect(this, 7, 31, 246, 14));
    // Set before the worker exists, so the engine has its target from the first report on.
    if (m_engine)
        m_engine->ProgressTarget = this;

    setMessageHandler(kSheetPrinted,
        [this](qx::platform::MessageId, qx::platform::WParam w,
            qx::platform::LParam l) -> qx::platform::LResult {
            // The message carries a zero-based sheet, hence the added one: 2 with a total of 4
            // shows sheet 3 of 4 and 75%.
            const int done = int(w) + 1;
            const int total = int(l);
            // Set again for each message because sheets and bands share the bar with different
            // totals.
            m_bar->setRange(0, total);
            m_bar->setValue(done);
            QString format;
            // A translated format must take two integers and a floating-point number in this
            // order, since asprintf can't check them. The percent sign is appended afterwards and
            // doesn't belong in the format.
            LoadLocalizedStringW(format, kSheetTextId, QByteArrayLiteral("QelPDF"));
            if (format.isEmpty())
                format = QStringLiteral("Printing sheet %d of %d: %.0f");
            const double percent = total > 0 ? double(done) / double(total) * 100.0 : 0.0;
            m_text->setText(QString::asprintf(format.toUtf8().constData(), done, total, percent) +
                QStringLiteral("%"));
            return 0;
        });
    setMessageHandler(kBandRendered,
        [this](qx::platform::MessageId, qx::platform::WParam w,
            qx::platform::LParam l) -> qx::platform::LResult {
            const int band = int(w);
            const int bands = int(l);
            m_bar->setRange(0, bands);
            m_bar->setValue(band);
            // Unlike the sheet number, the band is used as sent, and the percentage is cut, not
            // rounded: band 3 of 8 gives 37. A total of zero gives 0 instead of a division by
            // zero.
            const int percent = bands > 0 ? int(float(band) / float(bands) * 100.0f) : 0;
            m_text->setText(QString::asprintf("Flattening : %d", percent) + QStringLiteral("%"));
            return 0;
        });
    setMessageHandler(kFileStarted,
        [this](qx::platform::MessageId, qx::platform::WParam w,
            qx::platform::LParam) -> qx::platform::LResult {
            const qx::print::PrintSettings* s = m_engine ? m_engine->Settings : nullptr;
            const qx::print::PrintFileEntry* file = nullptr;
            if (s)
                file = (s->RangeType != 0 ? s->SelectedFiles : s->AllFiles).value(int(w), nullptr);
            setWindowTitle(file
                    ? m_caption + QStringLiteral(" - '") + file->path + QStringLiteral("'")
                    : m_caption);
            return 0;
        });
    setMessageHandler(kJobFinished,
        [this](qx::platform::MessageId, qx::platform::WParam,
            qx::platform::LParam) -> qx::platform::LResult {
            // The worker has posted its last message: it ends now.
            joinWorker();
            // The worker writes both values, so they may be read only after the join. A job that
            // stops without an error text closes the dialog silently.
            if (!m_result && !m_error.isEmpty()) {
                m_failure = m_error;
                qx::print::ShowPrintMessage(m_failure, qx::platform::MB_ICONINFORMATION);
            }
            if (m_engine)
                m_engine->ProgressTarget = nullptr;
            // The code is Rejected whether or not the job succeeded, so the result of DoModal
            // doesn't tell them apart.
            done(QDialog::Rejected);
            return 0;
        });
}

// The worker uses this object, so it must end first. The flag is raised before the join, or the
// wait could last for the rest of the job.
CPDE_PrinterProgressCtrl::~CPDE_PrinterProgressCtrl()
{
    if (m_engine) {
        m_engine->CancelRequested = 1;
        m_engine->ProgressTarget = nullptr;
    }
    joinWorker();
}

void CPDE_PrinterProgressCtrl::joinWorker()
{
    // Called from the finish handler and again from the destructor; the test makes the second call
    // harmless. The worker itself must not call this, as a thread can't join itself.
    if (m_worker.joinable())
        m_worker.join();
}

int CPDE_PrinterProgressCtrl::DoModal()
{
    return exec();
}

void CPDE_PrinterProgressCtrl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, and a second start would assign over a running thread,
    // which ends the program.
    if (!m_started)
        OnInitDialog();
}

void CPDE_PrinterProgressCtrl::OnInitDialog()
{
    m_started = true;
    // Saved before a file name is added, so titles are built from the plain caption and don't pile
    // up.
    m_caption = windowTitle();
    if (!m_engine) {
        // Without an engine no job would report its end, so the dialog posts the message itself;
        // otherwise exec would not return.
        qx::platform::postMessage(this, kJobFinished);
        return;
    }
    CPDE_PrinterBasePrinter* engine = m_engine;
    m_worker = std::thread([this, engine] {
        const int result = engine->RunWorker();
        // Read by the dialog after it joined the worker.
        m_result = result;
        // The finish message can be handled before this line runs; the join in its handler makes
        // the dialog wait for it.
        m_error = engine->LastError;
        // The job's last message comes from the job itself, sent in every outcome.
    });
}

// The base class version is left out on purpose of the flow: it would end exec while the worker is
// still running.
void CPDE_PrinterProgressCtrl::reject()
{
    // Cancel, Esc and the close box only ask the job to stop; the job ends the dialog.
    if (m_engine)
        m_engine->CancelRequested = 1;
}

// Only posts, as do the other reports below, so the worker never touches a widget. Here done is
// the zero-based sheet number.
void CPDE_PrinterProgressCtrl::OnSheetPrinted(int done, int total)
{
    qx::platform::postMessage(this, kSheetPrinted, qx::platform::WParam(done), total);
}

void CPDE_PrinterProgressCtrl::OnBandRendered(int band, int bands)
{
    qx::platform::postMessage(this, kBandRendered, qx::platform::WParam(band), bands);
}

void CPDE_PrinterProgressCtrl::OnJobFinished()
{
    qx::platform::postMessage(this, kJobFinished);
}

// The index refers to the list that the settings select, and the handler makes no use of the
// number of files.
void CPDE_PrinterProgressCtrl::OnFileStarted(int file, int files)
{
    qx::platform::postMessage(this, kFileStarted, qx::platform::WParam(file), files);
}
