#include "shell/ocr_install_dlg.h"

#include "host/app_impl.h"
#include "host/lang.h"
#include "host/shell_routines.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "shell/about_dlg.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "ui/ui_manager_services.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <chrono>
#include <thread>

namespace {

constexpr int kInstallTemplate = 6711;
constexpr int kInstallImage = 6738;
const QColor kBand(72, 121, 144);
const QColor kFace(254, 254, 254);
const QColor kBandText(254, 254, 254);
const QColor kFaceText(10, 10, 10);

QFont boldArial(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setWeight(QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QString localized(unsigned id, const char* text)
{
    return qx::shell::ShellText(id, text);
}

}  // namespace

// ---- CPE_InstallOCRDlg ----

CPE_InstallOCRDlg::CPE_InstallOCRDlg(CMainFrame* owner, bool installOnly, QWidget* parent)
    : CPDE_Dialog(
          kInstallTemplate, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_owner(owner)
    , m_installOnly(installOnly)
    , m_fonts {boldArial(24), boldArial(16), boldArial(16), boldArial(28)}
{
    qx::shell::OcrLog(QStringLiteral("CPE_InstallOCRDlg::OnCreate"));
    setModal(false);
    setWindowTitle(QStringLiteral("Install Moudle"));
    setFixedSize(qx::shell::DialogUnitsToPixels({0, 0, 299, 139}).size());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kFace);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    addText(2825, {}, {0, 0, 299, 48}, Qt::AlignLeft, nullptr, kBandText, kBand);
    addText(2826, QStringLiteral("QuorixPDF  "), {150, 6, 145, 16}, Qt::AlignRight, &m_fonts[0],
        kBandText, kBand);
    m_version = addText(2828, QStringLiteral("Version:"), {150, 26, 145, 12}, Qt::AlignRight,
        &m_fonts[1], kBandText, kBand);
    addText(2829, QStringLiteral("Installing function module..."), {0, 56, 299, 20},
        Qt::AlignHCenter, &m_fonts[3], kFaceText, kFace);
    m_bar = new QProgressBar(this);
    qx::host::SetDlgCtrlID(m_bar, 2830);
    m_bar->setTextVisible(false);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setGeometry(qx::shell::DialogUnitsToPixels({14, 84, 271, 10}));
    m_status = addText(2831, QStringLiteral("Downloading:"), {14, 100, 180, 10}, Qt::AlignRight,
        nullptr, kFaceText, kFace);
    m_percent = addText(
        2926, QStringLiteral("xx%d"), {198, 100, 40, 10}, Qt::AlignLeft, nullptr, kFaceText, kFace);
    auto* background = new QPushButton(QStringLiteral("In Background"), this);
    qx::host::SetDlgCtrlID(background, 2832);
    background->setGeometry(qx::shell::DialogUnitsToPixels({215, 116, 70, 16}));
    connect(background, &QPushButton::clicked, this, [this] { OnBackground(); });
    m_image = new CPDE_ImageFrame(this);
    qx::host::SetDlgCtrlID(m_image, 2887);
    m_image->setGeometry(qx::shell::DialogUnitsToPixels({8, 6, 36, 36}));
    qx::shell::OcrLog(QStringLiteral("CPE_InstallOCRDlg::OnCreate [Exit]"));
}

CPE_InstallOCRDlg::~CPE_InstallOCRDlg() = default;

QLabel* CPE_InstallOCRDlg::addText(int id, const QString& text, QRect dialogUnits,
    Qt::Alignment align, const QFont* font, QColor color, QColor background)
{
    auto* label = new QLabel(text, this);
    qx::host::SetDlgCtrlID(label, id);
    label->setGeometry(qx::shell::DialogUnitsToPixels(dialogUnits));
    label->setAlignment(align | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    if (font)
        label->setFont(*font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Window, background);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
    return label;
}

BOOL CPE_InstallOCRDlg::OnInitDialog()
{
    qx::shell::OcrLog(QStringLiteral("CPE_InstallOCRDlg::OnInitDialog"));
    CPDE_Dialog::OnInitDialog();
    m_image->SetImage(GetApp(), kInstallImage);
    m_image->SetBackground(kBand);
    m_version->setText(qx::shell::AboutVersionText(
        m_version->text(), qx::host::kProgramFileVersion, ::GetUILanguageId()));
    if (!m_installOnly)
        QMetaObject::invokeMethod(
            this, [this] { OnStartDownload(); }, Qt::QueuedConnection);
    qx::shell::OcrLog(QStringLiteral("CPE_InstallOCRDlg::OnInitDialog [Exit]"));
    return 1;
}

void CPE_InstallOCRDlg::SetRange(int upper)
{
    m_bar->setRange(0, std::max(upper, 1));
    m_bar->setValue(0);
}

void CPE_InstallOCRDlg::SetPos(int pos)
{
    m_bar->setValue(std::min(pos, m_bar->maximum()));
}

void CPE_InstallOCRDlg::FillBar()
{
    m_bar->setValue(m_bar->maximum());
}

void CPE_InstallOCRDlg::SetStatusText(const QString& text)
{
    m_status->setText(text);
}

void CPE_InstallOCRDlg::SetPercentText(int percent)
{
    m_percent->setText(QString::number(percent) + u'%');
}

void CPE_InstallOCRDlg::SwitchToExtracting()
{
    if (m_extracting)
        return;
    m_extracting = true;
    m_status->setText(localized(33417, "Extracting files:"));
}

void CPE_InstallOCRDlg::OnStartDownload()
{
    if (m_owner)
        m_owner->StartAddonDownload();
}

void CPE_InstallOCRDlg::OnDownloadEnd(int success)
{
    done(success ? QDialog::Accepted : QDialog::Rejected);
    if (!m_installOnly && m_owner)
        m_owner->StopAddonDownload();
}

void CPE_InstallOCRDlg::OnBackground()
{
    hide();
}

namespace qx::shell {

// ---- OcrDialogRelay ----

OcrDialogRelay::OcrDialogRelay(CPE_InstallOCRDlg* dialog, CMainFrame* frame)
    : m_dialog(dialog)
    , m_frame(frame)
{}

void OcrDialogRelay::post(std::function<void(CPE_InstallOCRDlg*)> call)
{
    std::lock_guard lock(m_mutex);
    if (CPE_InstallOCRDlg* dialog = m_dialog)
        QMetaObject::invokeMethod(
            dialog, [dialog, call = std::move(call)] { call(dialog); }, Qt::QueuedConnection);
}

void OcrDialogRelay::SetRange(int upper)
{
    post([upper](CPE_InstallOCRDlg* d) { d->SetRange(upper); });
}

void OcrDialogRelay::SetPos(int pos)
{
    post([pos](CPE_InstallOCRDlg* d) { d->SetPos(pos); });
}

void OcrDialogRelay::FillBar()
{
    post([](CPE_InstallOCRDlg* d) { d->FillBar(); });
}

void OcrDialogRelay::SetStatusText(const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        m_lastStatus = text;
    }
    post([text](CPE_InstallOCRDlg* d) { d->SetStatusText(text); });
}

void OcrDialogRelay::SetPercentText(int percent)
{
    post([percent](CPE_InstallOCRDlg* d) { d->SetPercentText(percent); });
}

void OcrDialogRelay::SwitchToExtracting()
{
    post([](CPE_InstallOCRDlg* d) { d->SwitchToExtracting(); });
}

void OcrDialogRelay::PostDownloadEnd(int success)
{
    post([success](CPE_InstallOCRDlg* d) { d->OnDownloadEnd(success); });
}

void OcrDialogRelay::PostRestart()
{
    std::lock_guard lock(m_mutex);
    if (CMainFrame* frame = m_frame)
        QMetaObject::invokeMethod(
            frame, [frame] { frame->OnUnzipAddon(); }, Qt::QueuedConnection);
}

void OcrDialogRelay::PostMessageBox(const QString& text)
{
    // On the frame: the dialog may end while the box is open.
    std::lock_guard lock(m_mutex);
    if (CMainFrame* frame = m_frame)
        QMetaObject::invokeMethod(
            frame, [text] { qx::platform::messageBox(text); }, Qt::QueuedConnection);
}

QString OcrDialogRelay::LastStatusText()
{
    std::lock_guard lock(m_mutex);
    return m_lastStatus;
}

void OcrDialogRelay::Detach()
{
    std::lock_guard lock(m_mutex);
    m_dialog = nullptr;
    m_frame = nullptr;
}

// ---- OcrDownloadWorker ----

struct OcrDownloadWorker::State {
    std::shared_ptr<OcrDialogRelay> relay;
    QString url;
    std::atomic<bool> stop {false};
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread thread;
};

namespace {

void runWorker(const std::shared_ptr<OcrDownloadWorker::State>& state);

}  // namespace

OcrDownloadWorker::OcrDownloadWorker(std::shared_ptr<OcrDialogRelay> relay, QString url)
    : m_state(std::make_shared<State>())
{
    m_state->relay = std::move(relay);
    m_state->url = std::move(url);
}

OcrDownloadWorker::~OcrDownloadWorker()
{
    Stop(3000);
}

void OcrDownloadWorker::Start()
{
    if (m_state->thread.joinable())
        return;
    std::shared_ptr<State> state = m_state;
    m_state->thread = std::thread([state] { runWorker(state); });
}

bool OcrDownloadWorker::Stop(int ms)
{
    m_state->stop = true;
    if (!m_state->thread.joinable())
        return true;
    bool finished = false;
    {
        std::unique_lock lock(m_state->mutex);
        finished = m_state->ended.wait_for(
            lock, std::chrono::milliseconds(ms), [this] { return m_state->finished; });
    }
    if (finished) {
        m_state->thread.join();
        return true;
    }
    // It holds its own share of the state and only reaches the (detached) relay.
    m_state->relay->Detach();
    m_state->thread.detach();
    return false;
}

bool OcrDownloadWorker::IsFinished() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

namespace {

void runWorker(const std::shared_ptr<OcrDownloadWorker::State>& state)
{
    OcrDialogRelay& relay = *state->relay;
    OcrLog(QStringLiteral("gDoOCRDownloandAndInstallThreadProc"));
    relay.SetStatusText(QStringLiteral("Connect to server..."));
    int result = kOcrNoDataFolder;
    if (qx::platform::appDataFolder().isEmpty()) {
        OcrLog(
            QStringLiteral("gDoOCRDownloandAndInstallThreadProc [Can not access appdata folder]"));
        relay.PostMessageBox(localized(19710, "QuorixPDF can not get application data folder!"));
    } else if (!QDir().mkpath(OcrAddonFolder())) {
        OcrLog(
            QStringLiteral("gDoOCRDownloandAndInstallThreadProc [Can not create appdata folder]"));
        relay.PostMessageBox(localized(19711, "QuorixPDF can not create application data folder!"));
    } else {
        relay.SetStatusText(localized(19712, "Start to download files..."));
        const QString archive = OcrArchivePath();
        const bool resume = ReadOcrValue(kOcrCurDownloadSize) != 0 && QFileInfo::exists(archive);
        result = gDownloadFile(state->url, archive, &relay, resume, &state->stop);
        if ((result == kOcrDownloaded || result == kOcrAlreadyComplete) &&
            !DownloadWholeFile(OcrSignatureUrl(state->url), OcrSignaturePath(), &state->stop)) {
            relay.SetStatusText(QStringLiteral("Can not download the signature of the files."));
            result = kOcrIncomplete;
        }
    }
    if (result == kOcrDownloaded || result == kOcrAlreadyComplete) {
        relay.FillBar();
        relay.SetStatusText(QStringLiteral("Install complete..."));
        relay.PostDownloadEnd(1);
        relay.PostRestart();
    } else {
        // The archive and the state stay for a resume. Unless the person closed the dialog, the
        // box says why nothing was installed (the data-folder failures have had theirs).
        if (!state->stop && result != kOcrNoDataFolder)
            relay.PostMessageBox(
                QStringLiteral("The OCR add-on is not installed.\n\n") + relay.LastStatusText());
        relay.PostDownloadEnd(0);
    }
    std::lock_guard lock(state->mutex);
    state->finished = true;
    state->ended.notify_all();
}

RestartLauncher& launcher()
{
    static RestartLauncher instance;
    return instance;
}

}  // namespace

RestartLauncher setRestartLauncher(RestartLauncher next)
{
    RestartLauncher previous = std::move(launcher());
    launcher() = std::move(next);
    return previous;
}

bool launchRestart(const QStringList& arguments)
{
    if (launcher())
        return launcher()(arguments);
    return QProcess::startDetached(qx::platform::programPath(), arguments);
}

}  // namespace qx::shell

// ---- The frame's part ----

BOOL CMainFrame::CheckOCRAddons()
{
    qx::shell::OcrLog(QStringLiteral("CMainFrame::CheckOCRAddons"));
    const std::uint32_t installed = qx::shell::ReadOcrValue(qx::shell::kOcrIsInstalled);
    qx::shell::OcrLog(QStringLiteral("OCR is ") +
        (installed ? QStringLiteral("Installed") : QStringLiteral("UnInstalled")));
    qx::shell::OcrLog(QStringLiteral("CMainFrame::CheckOCRAddons [Exit]"));
    return installed ? 1 : 0;
}

void CMainFrame::OnOCR()
{
    if (CheckOCRAddons()) {
        if (IReader_TaskPane* pane = GetTaskPane(1))
            pane->ShowPage(QByteArrayLiteral("OCR"));
        if (CPE_AppImpl* app = CPE_AppImpl::Get())
            app->SetCurrentToolByName(QByteArrayLiteral("Hand"), 0);
        return;
    }
    if (!m_installOcrDlg) {
        m_installOcrDlg = new CPE_InstallOCRDlg(this, false, this);
        m_installOcrDlg->SetUrl(qx::shell::OcrAddonUrl());
    }
    m_installOcrDlg->show();
    m_installOcrDlg->move(geometry().center() - m_installOcrDlg->rect().center());
    m_installOcrDlg->raise();
}

void CMainFrame::StartAddonDownload()
{
    if (m_ocrWorker || !m_installOcrDlg)
        return;
    m_ocrRelay = std::make_shared<qx::shell::OcrDialogRelay>(m_installOcrDlg, this);
    m_ocrWorker = new qx::shell::OcrDownloadWorker(m_ocrRelay, m_installOcrDlg->GetUrl());
    m_ocrWorker->Start();
}

void CMainFrame::StopAddonDownload()
{
    if (m_ocrWorker) {
        m_ocrWorker->Stop(3000);
        delete m_ocrWorker;
        m_ocrWorker = nullptr;
    }
    if (m_ocrRelay) {
        m_ocrRelay->Detach();
        m_ocrRelay.reset();
    }
    if (m_installOcrDlg) {
        m_installOcrDlg->hide();
        m_installOcrDlg->deleteLater();
        m_installOcrDlg = nullptr;
    }
}

int CMainFrame::OnUnzipAddon()
{
    qx::shell::launchRestart({QStringLiteral("-unzipocr")});
    return 0;
}

// ---- The restarted program's part ----

namespace qx::shell {

int UnzipOcrAddon(CPE_InstallOCRDlg& dialog)
{
    dialog.SetStatusText(QStringLiteral("Start to install..."));
    const QString engine = OcrEngineFolder();
    QDir().mkpath(QFileInfo(engine).absolutePath());
    const int result = gUnzipOCRFiles(OcrArchivePath(), engine, &dialog);
    if (result == kOcrUnzipped) {
        WriteOcrValue(kOcrIsInstalled, 1);
        QFile::remove(OcrArchivePath());
        QFile::remove(OcrSignaturePath());
        dialog.FillBar();
        dialog.SetStatusText(QStringLiteral("Install complete..."));
    } else {
        dialog.SetStatusText(QStringLiteral("Fail to extract ocr files..."));
    }
    return result;
}

}  // namespace qx::shell

void CPE_App::DoUnzipOCR()
{
    using namespace qx::shell;
    OcrLog(QStringLiteral("CPE_App::DoUnzipOCR"));
    if (qx::platform::appDataFolder().isEmpty()) {
        OcrLog(QStringLiteral("CPE_App::DoUnzipOCR [Cannot access AppData Folder]"));
        qx::platform::messageBox(
            localized(19710, "QuorixPDF can not get application data folder!"));
        return;
    }
    if (!QDir().mkpath(OcrAddonFolder())) {
        OcrLog(QStringLiteral("CPE_App::DoUnzipOCR [Cannot Create AppData Folder]"));
        qx::platform::messageBox(
            localized(19711, "QuorixPDF can not create application data folder!"));
        return;
    }
    CPE_InstallOCRDlg dialog(nullptr, true, nullptr);
    dialog.show();
    UnzipOcrAddon(dialog);
    dialog.hide();
}
