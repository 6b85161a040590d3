/*
 * Builds and tears down the application facade, keeps the process-wide instance and answers small
 * requests for titles, logging and the script runtime. The first object constructed becomes the
 * instance returned by Get and ProcessApp and installs its data collector globally; a later one
 * leaves both untouched while the first is alive. The destructor deletes what the registration
 * lists own and clears the global pointers only if they are its own. SetMainFrame must supply
 * frame and window before SetMainTitle can change the window.
 */
#include "host/app_impl.h"

#include "host/builtin_tools.h"
#include "host/data_collector.h"
#include "host/log_file.h"
#include "platform/paths.h"

#include <QCursor>
#include <QDir>
#include <QWidget>

namespace {
CPE_AppImpl* s_instance = nullptr;
}

CPE_AppImpl::CPE_AppImpl()
    : m_dataCollector(new CPE_DataCollectorImpl)
{
    if (!s_instance) {
        s_instance = this;
        SetDataCollector(m_dataCollector);
    }
    ClearToolState();
}

CPE_AppImpl::~CPE_AppImpl()
{
    // Normally the teardown has run already; this covers a facade that never loaded.
    ReleaseBuiltinTools();
    ReleaseOwnerFileTypes();
    // Reads the last entry anew on each turn, so ReleaseFontMap has to remove the map it is given,
    // or the loop would not end.
    while (!m_fontMaps.empty())
        ReleaseFontMap(m_fontMaps.back().first);
    m_tools.clear();
    m_mainFrame = nullptr;
    m_mainWindow = nullptr;
    m_mainMessages = nullptr;
    m_activeDocument = nullptr;
    for (_AddonDownloadSucCallback* record : m_addonCallbacks)
        delete record;
    m_addonCallbacks.clear();
    for (auto it = m_contentProviders.rbegin(); it != m_contentProviders.rend(); ++it)
        delete *it;
    m_contentProviders.clear();
    for (IReader_PrintEventHandler* h : m_printEventHandlers)
        delete h;
    m_printEventHandlers.clear();
    for (IReader_WndProvider* p : m_wndProviders)
        delete p;
    m_wndProviders.clear();
    for (_PANELTOOLINFO* record : m_panels)
        delete record;
    m_panels.clear();
    m_moduleNames.clear();
    // Cleared before the delete below, so the global pointer does not outlive the collector.
    if (GetDataCollector() == m_dataCollector)
        SetDataCollector(nullptr);
    delete m_dataCollector;
    m_dataCollector = nullptr;
    if (s_instance == this)
        s_instance = nullptr;
}

CPE_AppImpl* CPE_AppImpl::Get()
{
    return s_instance;
}

IPDE_App* qx::host::ProcessApp()
{
    return s_instance;
}

void CPE_AppImpl::WriteLog(QString text)
{
    const QString folder = qx::platform::appDataFolder();
    // Without a usable folder the text is dropped silently; mkpath also succeeds when the folder
    // already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    qx::host::appendLogLine(folder, text, QDateTime::currentDateTime());
}

void CPE_AppImpl::SetAppStrings(QString a, QString b)
{
    m_appStringA = std::move(a);
    m_appStringB = std::move(b);
}

QByteArray& CPE_AppImpl::GetProductName(QByteArray& out)
{
    out = QByteArrayLiteral("QuorixPDF");
    return out;
}

QByteArray& CPE_AppImpl::GetEditionName(QByteArray& out)
{
    out = QByteArrayLiteral("Enterprise");
    return out;
}

QByteArray& CPE_AppImpl::GetAppLabel(QByteArray& out)
{
    out.clear();
    return out;
}

void CPE_AppImpl::SetMainTitle(const QString& title, BOOL apply)
{
    // Stored even when it is not applied, because GetAppTitle reads it from here.
    m_mainTitle = title;
    if (apply && m_mainFrame && m_mainWindow)
        m_mainWindow->setWindowTitle(title);
}

QString& CPE_AppImpl::GetAppTitle(QString& out)
{
    out = m_mainTitle.isEmpty() ? QStringLiteral("QuorixPDF") : m_mainTitle;
    return out;
}

void CPE_AppImpl::SetMainFrame(
    CMainFrame* frame, PDE_HWND window, qx::platform::MessageTarget* messages)
{
    m_mainFrame = frame;
    m_mainWindow = window;
    m_mainMessages = messages;
}

int CPE_AppImpl::CallSecurityHandler(IReader_SecurityMethod* method)
{
    return m_securityHandler ? m_securityHandler->RegisterSecurityMethod(method) : 0;
}

int CPE_AppImpl::CallSignature3Handler(void* argument)
{
    return m_signature3Handler ? m_signature3Handler->Call(argument) : 0;
}

IReader_JSRuntime* CPE_AppImpl::GetJSRuntime()
{
    // The runtime is created on first use and then reused. If creation yields null, the next call
    // tries again.
    if (!m_jsRuntime && m_jsRuntimeProvider)
        m_jsRuntime = m_jsRuntimeProvider->CreateRuntime(this, 0, 0, 0);
    return m_jsRuntime;
}

QPoint& CPE_AppImpl::GetCursorPosition(QPoint& out)
{
    out = QCursor::pos();
    return out;
}

void CPE_AppImpl::AddRecentFile(const QString& path)
{
    (void)path;
}
