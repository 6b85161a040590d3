// The main frame's messages from other processes: command lines and updater texts arriving on
// the user's local socket, the deferred opening on timer 2, and the frame's own requests to
// complete start-up (1045), restart (1062) and activate a document by path (1070).
#include "shell/main_frame.h"

#include "host/app_impl.h"
#include "host/file_association.h"
#include "host/handlers.h"
#include "host/registry_manager.h"
#include "platform/files/native_names.h"
#include "platform/local_socket.h"
#include "shell/app.h"
#include "shell/child_frame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

constexpr qsizetype kMaxTextBytes = 64 * 1024;
const QString kUpdaterPrefix = QStringLiteral("QelUpdaterData:");
const QString kLanguagePackagePrefix = QStringLiteral("QelUpdaterData:mts_lang");
const QByteArray kEastAsianPackage = QByteArrayLiteral("Eastern Asian Language Support");
constexpr int kCmdSetDefaultReader = 3241;

CPE_AppImpl* host()
{
    return CPE_AppImpl::Get();
}

bool startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

qx::shell::ProcessStarter& processStarter()
{
    static qx::shell::ProcessStarter starter = startDetached;
    return starter;
}

// A folder that exists, is no link, belongs to this user and lets nobody else in.
bool isPrivateFolder(const QString& folder)
{
    struct stat info {};
    if (folder.isEmpty() || ::lstat(qx::platform::nativePath(folder).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool isViewActive(const CMainFrame* frame)
{
    const CPE_ChildFrame* child = frame->ActiveChildFrame();
    return child && child->GetView();
}

}  // namespace

namespace qx::shell {

QStringList SplitCommandLineText(const QString& text)
{
    QStringList arguments;
    if (text.startsWith(u'|'))
        return arguments;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf(u'|'); end >= 0; end = text.indexOf(u'|', start)) {
        arguments.append(text.mid(start, end - start));
        start = end + 1;
    }
    return arguments;
}

QString JoinCommandLineText(const QStringList& arguments)
{
    QString text;
    for (const QString& argument : arguments)
        text += argument + u'|';
    return text;
}

QString CommandLineServerPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!isPrivateFolder(folder))
        return {};
    return QDir(folder).filePath(QStringLiteral("QuorixPDF-%1").arg(::getuid()));
}

bool SendCommandLine(const QStringList& arguments)
{
    const QString path = CommandLineServerPath();
    if (path.isEmpty())
        return false;
    const QString text = JoinCommandLineText(arguments);
    QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    bytes.append(2, '\0');
    if (bytes.size() > kMaxTextBytes)
        return false;
    return qx::platform::sendToLocalServer(path, bytes, 2000);
}

void SetProcessStarter(ProcessStarter starter)
{
    processStarter() = starter ? std::move(starter) : ProcessStarter(startDetached);
}

}  // namespace qx::shell

// ---- The local server ----

bool CMainFrame::StartCommandLineServer()
{
    if (m_commandServer)
        return m_commandServer->isListening();
    const QString path = qx::shell::CommandLineServerPath();
    if (path.isEmpty())
        return false;
    // Another instance already listens: it keeps the socket.
    if (qx::platform::localServerListens(path, 200))
        return false;
    // One text per connection, from processes of this user only.
    auto server = std::make_unique<qx::platform::LocalServer>(
        kMaxTextBytes, [this](const QByteArray& bytes) { OnCopyData(bytes); });
    if (!server->listen(path))
        return false;
    m_commandServer = std::move(server);
    return true;
}

bool CMainFrame::IsCommandLineServerListening() const
{
    return m_commandServer && m_commandServer->isListening();
}

void CMainFrame::stopCommandLineServer()
{
    m_commandServer.reset();
}

// ---- Received texts ----

qx::platform::LResult CMainFrame::OnCopyData(const QByteArray& data)
{
    if (data.isEmpty() || data.size() % 2 != 0 || data.size() > kMaxTextBytes)
        return 0;
    QString text(reinterpret_cast<const QChar*>(data.constData()), data.size() / 2);
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0)
        text.truncate(end);
    return OnCopyDataText(text);
}

qx::platform::LResult CMainFrame::OnCopyDataText(const QString& text)
{
    CPE_AppImpl* h = host();
    if (text.left(kUpdaterPrefix.size()).compare(kUpdaterPrefix, Qt::CaseInsensitive) == 0) {
        const bool languagePackage = text.left(kLanguagePackagePrefix.size())
                                         .compare(kLanguagePackagePrefix, Qt::CaseInsensitive) == 0;
        if (!h)
            return 0;
        const QStringList names = text.mid(kUpdaterPrefix.size()).split(u':', Qt::SkipEmptyParts);
        for (const QString& name : names) {
            const _AddonDownloadSucCallback* record = h->FindAddonCallback(name.toUtf8());
            if (!record || !record->callback)
                continue;
            if (languagePackage || record->name == kEastAsianPackage || isViewActive(this))
                record->callback(record->owner, record->name);
        }
        return 0;
    }

    CPE_App* app = CPE_App::Get();
    CPE_CommandLine* line = app ? app->GetCommandLine() : nullptr;
    if (!line)
        return 0;
    line->Parse(qx::shell::SplitCommandLineText(text));
    if (line->HasSwitch(QStringLiteral("pwd"))) {
        QString password;
        PendingOpenPassword() = line->GetSwitchValue(password, QStringLiteral("pwd"), 0, {});
    }
    if (line->HasSwitch(QStringLiteral("FromCreator")))
        activateWindow();
    else
        bringToFront();

    const QString fileSwitch = QStringLiteral("file");
    if (line->HasSwitch(fileSwitch)) {
        // Every file opens, in order; while a modal dialog is open they wait for it to close.
        for (int i = 0, n = line->CountSwitchValues(fileSwitch); i < n; ++i) {
            QString path;
            line->GetSwitchValue(path, fileSwitch, i, {});
            if (!path.isEmpty())
                queueDeferredPath(path);
        }
        return 0;
    }
    if (line->HasSwitch(QStringLiteral("p")) || line->HasSwitch(QStringLiteral("t"))) {
        if (!IsFrameEnabled()) {
            queueDeferredCommandLine(*line);
            return 0;
        }
        app->PrintFromCommandLine(*line);
    }
    if (h)
        h->FireCommandLineProcessed();
    return 0;
}

bool CMainFrame::IsFrameEnabled() const
{
    return isEnabled() && !QApplication::activeModalWidget();
}

void CMainFrame::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
    update();
}

// ---- Deferred work ----

void CMainFrame::queueDeferredPath(const QString& path)
{
    m_deferredPaths.append(path);
    startDeferredTimer();
}

void CMainFrame::queueDeferredCommandLine(const CPE_CommandLine& line)
{
    auto copy = std::make_unique<CPE_CommandLine>();
    copy->CopyFrom(line);
    m_deferredLines.push_back(std::move(copy));
    startDeferredTimer();
}

void CMainFrame::startDeferredTimer()
{
    if (m_deferredPending)
        return;
    m_deferredPending = true;
    setWindowTimer(kTimerDeferredWork, 200, [this](qx::platform::TimerId) { OnDeferredWork(); });
}

void CMainFrame::OnDeferredWork()
{
    if (!IsFrameEnabled())
        return;  // the timer keeps running until the modal dialog is gone
    killWindowTimer(kTimerDeferredWork);
    const QStringList paths = std::exchange(m_deferredPaths, {});
    for (const QString& path : paths)
        OpenPath(path, nullptr, 0, 1, 0, 1);
    std::vector<std::unique_ptr<CPE_CommandLine>> lines = std::exchange(m_deferredLines, {});
    if (CPE_App* app = CPE_App::Get())
        for (const std::unique_ptr<CPE_CommandLine>& line : lines)
            app->PrintFromCommandLine(*line);
    m_deferredPending = false;
}

// ---- The frame's own requests ----

qx::platform::LResult CMainFrame::onStartupComplete(qx::platform::WParam w)
{
    CPE_AppImpl* h = host();
    if (IReader_RegistryManager* registry = h ? h->GetRegistryManager() : nullptr) {
        // The installer's first-run marker is read once and removed.
        registry->GetProfileInt(QStringLiteral("SetUp"), QStringLiteral("bFirst"), 0);
        registry->DeleteSection(QStringLiteral("SetUp"));
    }
    int first = 0, second = 0, own = 0;
    if (CheckDefaultPdfHandler(&first, &second, &own) != 0)
        return 1;
    if (w)
        OnCommand(kCmdSetDefaultReader);
    return 1;
}

qx::platform::LResult CMainFrame::onRestartProgram(qx::platform::WParam w)
{
    CPE_App* app = CPE_App::Get();
    if (app)
        app->SetRestartFlag(true);
    close();
    // The new instance starts only once this frame has closed; a refused close (Cancel at a
    // save question) keeps the program as it was, so two instances never share the files.
    if (!m_destroyed) {
        if (app)
            app->SetRestartFlag(false);
        return 1;
    }
    QStringList arguments {QStringLiteral("/restart")};
    if (w)
        arguments.append(QStringLiteral("/openlastfile"));
    processStarter()(QCoreApplication::applicationFilePath(), arguments);
    return 1;
}

qx::platform::LResult CMainFrame::onActivateByPath(qx::platform::LParam l)
{
    std::unique_ptr<char16_t[]> received(qx::platform::fromLParam<char16_t>(l));
    const QString path = received ? QString::fromUtf16(received.get()) : QString();
    if (path.isEmpty()) {
        if (!m_pendingActivationPath.isEmpty())
            ActivateOpenDocument(m_pendingActivationPath, 1, 0);
    } else {
        ActivateOpenDocument(path, 1, 0);
    }
    return 1;
}
