// The CUPS backend "quorixpdf": run by cupsd as root (mode 0700), it becomes the job's user,
// reads the job (a PDF, as the queue's PPD asks for), loads libqel_pnx_drv.so and drives it as
// the print spooler drives a graphics driver: one device per page size, one page per page of the
// job, the document ended at the end. A job that cannot be read or written is cancelled with
// "ERROR:" and no file; a job the server stops (SIGTERM) ends with "INFO:" that it was cancelled,
// whatever filter stood in front.
//
// Arguments: job-id user title copies options [file].

#include "fxc_printcore/fxc_devmode.h"
#include "pdfcore/document.h"
#include "pdfcore/draw_sink.h"
#include "pdfcore/font.h"
#include "pdfcore/page.h"
#include "platform/ddi/ddi.h"
#include "printer_drv/backend/hook_sink.h"
#include "printer_drv/fxc_drv_hooks.h"
#include "printer_drv/fxc_job_log.h"
#include "printer_drv/fxc_status_channel.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qx::ddi;
using qx::fxc::FXC_DEVMODE;

namespace {

constexpr int kBackendOk = 0;
constexpr int kBackendFailed = 1;
constexpr int kBackendCancel = 5;
// The largest job read.
constexpr std::size_t kMaxJobBytes = std::size_t(1) << 31;

#ifndef QX_DRIVER_INSTALL_DIR
#define QX_DRIVER_INSTALL_DIR "/usr/local/lib/quorixpdf"
#endif

// Set by SIGTERM (cupsd cancelling the job): the job stops at the next drawing call of its page
// (the driver asks through EngCheckAbort) and its partial file goes.
volatile std::sig_atomic_t g_cancelled = 0;
void onTerminate(int)
{
    g_cancelled = 1;
}

int cancelJob(const char* message)
{
    std::fprintf(stderr, "ERROR: %s\n", message);
    return kBackendCancel;
}

// The server stops a job's filters and its backend together; the filter in front may close our
// input before our own SIGTERM arrives. True when the job was cancelled, waiting a moment for the
// signal when `waitForIt`.
bool wasCancelled(bool waitForIt)
{
    if (g_cancelled || !waitForIt)
        return g_cancelled != 0;
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t old;
    if (::sigprocmask(SIG_BLOCK, &term, &old) != 0)
        return g_cancelled != 0;
    const timespec moment {0, 300 * 1000 * 1000};
    while (!g_cancelled) {
        const int got = ::sigtimedwait(&term, nullptr, &moment);
        if (got == SIGTERM)
            g_cancelled = 1;
        if (got != -1 || errno != EINTR)
            break;
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    return g_cancelled != 0;
}

// A cancelled job: no file, said at the information level and in the user's job log.
int cancelledJob(const char* title)
{
    std::fprintf(stderr, "INFO: The job was cancelled\n");
    qx::fxc::WriteJobLog(
        QStringLiteral("\"%1\" not printed: the job was cancelled").arg(QString::fromUtf8(title)));
    return kBackendCancel;
}

// A job of the user that makes no file: also in the user's job log and shown through the agent.
int failJob(const char* title, const char* message)
{
    QString reason = QString::fromUtf8(message);
    reason[0] = reason[0].toLower();
    qx::fxc::ReportJobFailure(
        QString::fromUtf8(title), reason, QStringLiteral("BrevikPDF Creator"));
    return cancelJob(message);
}

// The job's bytes from the spool file or standard input, read before the switch of user (the
// spool belongs to the server).
bool readJob(int argc, char** argv, QByteArray& data)
{
    int fd = 0;
    if (argc == 7) {
        fd = ::open(argv[6], O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (fd > 0)
                ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        if (std::size_t(data.size()) + std::size_t(n) > kMaxJobBytes) {
            if (fd > 0)
                ::close(fd);
            return false;
        }
        data.append(buffer, n);
    }
    if (fd > 0)
        ::close(fd);
    return true;
}

// Becomes the job's user when running as root; as another user, the job must be that user's.
bool becomeUser(const char* name)
{
    const passwd* pw = ::getpwnam(name);
    if (!pw)
        return false;
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    const std::string home = pw->pw_dir ? pw->pw_dir : "/";
    const std::string user = pw->pw_name;
    if (::geteuid() == 0) {
        if (::initgroups(user.c_str(), gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            return false;
        // No way back.
        if (uid != 0 && (::setuid(0) == 0 || ::geteuid() == 0))
            return false;
    } else if (::geteuid() != uid) {
        return false;
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("USER", user.c_str(), 1);
    ::setenv("LOGNAME", user.c_str(), 1);
    // The server's own environment (its SetEnv) stays; the runtime folder is the user's: the
    // one the server names when it is a folder of the user's that nobody else may enter, else
    // the session's.
    const char* given = std::getenv("XDG_RUNTIME_DIR");
    std::string runtime = given && given[0] == '/' ? given : "";
    struct stat st {};
    if (runtime.empty() || ::lstat(runtime.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != uid || (st.st_mode & 0077) != 0)
        runtime = "/run/user/" + std::to_string(uid);
    ::unsetenv("XDG_RUNTIME_DIR");
    if (::stat(runtime.c_str(), &st) == 0 && st.st_uid == uid)
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    return ::chdir(home.c_str()) == 0 || ::chdir("/") == 0;
}

std::string ownFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    std::string text(path, std::size_t(n));
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? std::string() : text.substr(0, slash);
}

void* loadDriver()
{
    const std::string here = ownFolder();
    const std::string candidates[] = {here + "/../lib/libqel_pnx_drv.so",
        here + "/libqel_pnx_drv.so", std::string(QX_DRIVER_INSTALL_DIR) + "/libqel_pnx_drv.so"};
    for (const std::string& path : candidates) {
        struct stat st {};
        if (here.empty() || ::stat(path.c_str(), &st) != 0)
            continue;
        if (void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return library;
        std::fprintf(stderr, "DEBUG: %s\n", ::dlerror());
    }
    return nullptr;
}

// The option's value in the job's options ("name=value" words), empty when missing.
std::string optionValue(const char* options, const char* name)
{
    const std::string text = options ? options : "";
    const std::string key = std::string(name) + "=";
    std::size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == ' ') {
            const std::size_t start = at + key.size();
            const std::size_t end = text.find(' ', start);
            return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        at += key.size();
    }
    return {};
}

// The device mode the job brings ("qx-devmode", Base64), else the defaults.
FXC_DEVMODE jobDevMode(const char* options)
{
    FXC_DEVMODE dm {};
    const QByteArray given =
        QByteArray::fromBase64(QByteArray::fromStdString(optionValue(options, "qx-devmode")));
    const auto* in = reinterpret_cast<const FXC_DEVMODE*>(given.constData());
    if (std::size_t(given.size()) >= sizeof(FXC_DEVMODE) && in->pub.dmSize == 220 &&
        in->pub.dmDriverExtra == qx::fxc::kDevModeExtra) {
        std::memcpy(&dm, given.constData(), sizeof dm);
        dm.filePath[259] = 0;
        return dm;
    }
    dm.pub.dmSize = 220;
    dm.pub.dmDriverExtra = qx::fxc::kDevModeExtra;
    dm.pub.dmSpecVersion = 0x401;
    dm.pub.dmFields = qx::platform::DM_ORIENTATION | qx::platform::DM_PAPERLENGTH |
        qx::platform::DM_PAPERWIDTH | qx::platform::DM_PRINTQUALITY | qx::fxc::DM_SCALE |
        qx::platform::DM_YRESOLUTION;
    dm.pub.dmOrientation = qx::platform::DMORIENT_PORTRAIT;
    dm.pub.dmPrintQuality = 300;
    dm.pub.dmYResolution = 300;
    dm.pub.dmScale = 100;
    dm.pub.dmCopies = 1;
    return dm;
}

// The largest paper a device mode holds: 3276.7 mm (its sizes are 16-bit tenths of a millimetre).
constexpr int kLargestPaper = 32767;

// The page's paper in tenths of a millimetre, portrait, and whether it lies landscape; a page
// larger than a device mode holds is scaled down with its aspect kept (`scale` below 1). The
// paper's exact size in thousandths of a point, portrait, goes to the driver in dmPanningWidth
// and dmPanningHeight, so that the page keeps its size to the point.
struct Paper {
    int width = 0;
    int length = 0;
    bool landscape = false;
    double scale = 1;
    std::uint32_t exactWidth = 0;
    std::uint32_t exactLength = 0;
    bool operator==(const Paper&) const = default;
};

Paper paperOf(const qx::pdfcore::Document& document, int index)
{
    const qx::pdfcore::Rect box =
        qx::pdfcore::pageBox(document, index, qx::pdfcore::PageBox::Media);
    double w = box.width();
    double h = box.height();
    if (qx::pdfcore::pageRotation(document, index) % 180 != 0)
        std::swap(w, h);
    Paper paper;
    // PDF's pages are at most 14,400 points (50,800 tenths of a millimetre) a side.
    const double wide = std::clamp(w * 254.0 / 72.0, 1.0, 1e6);
    const double high = std::clamp(h * 254.0 / 72.0, 1.0, 1e6);
    paper.landscape = std::lround(wide) > std::lround(high);
    const double longer = std::max(wide, high);
    if (std::lround(longer) > kLargestPaper)
        paper.scale = kLargestPaper / longer;
    paper.width = std::max(1, int(std::lround(std::min(wide, high) * paper.scale)));
    paper.length = std::min(kLargestPaper, int(std::lround(longer * paper.scale)));
    const double points = 72.0 / 254.0 * 1000.0 * paper.scale;
    paper.exactWidth = std::uint32_t(std::lround(std::min(wide, high) * points));
    paper.exactLength = std::uint32_t(std::lround(longer * points));
    return paper;
}

struct Hooks {
    qx::fxc::PFN_DrvEnablePDEV enablePDEV = nullptr;
    qx::fxc::PFN_DrvCompletePDEV completePDEV = nullptr;
    qx::fxc::PFN_DrvResetPDEV resetPDEV = nullptr;
    qx::fxc::PFN_DrvDisablePDEV disablePDEV = nullptr;
    qx::fxc::PFN_DrvEnableSurface enableSurface = nullptr;
    qx::fxc::PFN_DrvDisableSurface disableSurface = nullptr;
    qx::fxc::PFN_DrvStartDoc startDoc = nullptr;
    qx::fxc::PFN_DrvEndDoc endDoc = nullptr;
    qx::fxc::PFN_DrvStartPage startPage = nullptr;
    qx::fxc::PFN_DrvSendPage sendPage = nullptr;
    qx::fxc::FXC_DrawHooks draw;
    bool drawing = false;
};

bool readHooks(const DRVENABLEDATA& data, Hooks& hooks)
{
    for (ULONG i = 0; i < data.c; ++i) {
        const DRVFN& f = data.pdrvfn[i];
        switch (f.iFunc) {
        case INDEX_DrvEnablePDEV:
            hooks.enablePDEV = reinterpret_cast<qx::fxc::PFN_DrvEnablePDEV>(f.pfn);
            break;
        case INDEX_DrvCompletePDEV:
            hooks.completePDEV = reinterpret_cast<qx::fxc::PFN_DrvCompletePDEV>(f.pfn);
            break;
        case INDEX_DrvResetPDEV:
            hooks.resetPDEV = reinterpret_cast<qx::fxc::PFN_DrvResetPDEV>(f.pfn);
            break;
        case INDEX_DrvDisablePDEV:
            hooks.disablePDEV = reinterpret_cast<qx::fxc::PFN_DrvDisablePDEV>(f.pfn);
            break;
        case INDEX_DrvEnableSurface:
            hooks.enableSurface = reinterpret_cast<qx::fxc::PFN_DrvEnableSurface>(f.pfn);
            break;
        case INDEX_DrvDisableSurface:
            hooks.disableSurface = reinterpret_cast<qx::fxc::PFN_DrvDisableSurface>(f.pfn);
            break;
        case INDEX_DrvStartDoc:
            hooks.startDoc = reinterpret_cast<qx::fxc::PFN_DrvStartDoc>(f.pfn);
            break;
        case INDEX_DrvEndDoc:
            hooks.endDoc = reinterpret_cast<qx::fxc::PFN_DrvEndDoc>(f.pfn);
            break;
        case INDEX_DrvStartPage:
            hooks.startPage = reinterpret_cast<qx::fxc::PFN_DrvStartPage>(f.pfn);
            break;
        case INDEX_DrvSendPage:
            hooks.sendPage = reinterpret_cast<qx::fxc::PFN_DrvSendPage>(f.pfn);
            break;
        default:
            break;
        }
    }
    hooks.drawing = hooks.draw.Read(data);
    return hooks.enablePDEV && hooks.completePDEV && hooks.resetPDEV && hooks.disablePDEV &&
        hooks.enableSurface && hooks.disableSurface && hooks.startDoc && hooks.endDoc &&
        hooks.startPage && hooks.sendPage;
}

// One engine device: the handle the engine gives the driver.
struct EngineDevice {
    DHPDEV driver = nullptr;
    HSURF surface = nullptr;
    int dpi = 300;
    double scale = 1;  // the page drawn smaller to fit the paper
};

// The page's drawing through the driver's hooks, ended at the next drawing call once the job is
// cancelled. A page the PDF core cannot run keeps what was drawn; the job log names it.
void drawPage(const qx::pdfcore::Document& document, int index, const Hooks& hooks,
    EngineDevice& engine, qx::fxc::CFXC_EngineFonts& fonts, const std::u16string& title)
{
    if (!hooks.drawing)
        return;
    try {
        qx::fxc::CFXC_HookSink sink(hooks.draw, SurfaceObject(engine.surface), &fonts, engine.dpi);
        qx::pdfcore::runPageToSink(document, index, engine.dpi * engine.scale, sink, &g_cancelled);
    } catch (...) {
        if (g_cancelled)
            return;
        std::fprintf(stderr, "WARNING: page %d could not be drawn whole\n", index + 1);
        qx::fxc::WriteJobLog(QStringLiteral("\"%1\" page %2 could not be drawn whole")
                                 .arg(QString::fromStdU16String(title))
                                 .arg(index + 1));
    }
}

int printJob(const qx::pdfcore::Document& document, const FXC_DEVMODE& base, const Hooks& hooks,
    const std::u16string& title, ULONG jobId, const std::u16string& queue)
{
    const int pages = document.pageCount();
    const std::string title8 = QString::fromStdU16String(title).toStdString();
    // The job's fonts outlive its devices: drivers keep what the font objects point at.
    qx::fxc::CFXC_EngineFonts fonts;
    std::vector<std::unique_ptr<EngineDevice>> engines;
    EngineDevice* current = nullptr;
    Paper paper;
    bool started = false;
    auto makeDevice = [&](const Paper& p) -> EngineDevice* {
        FXC_DEVMODE dm = base;
        dm.pub.dmFields &= ~(qx::platform::DM_PAPERSIZE | qx::platform::DM_FORMNAME);
        dm.pub.dmFields |= qx::platform::DM_PAPERLENGTH | qx::platform::DM_PAPERWIDTH |
            qx::platform::DM_ORIENTATION;
        dm.pub.dmPaperWidth = std::int16_t(p.width);
        dm.pub.dmPaperLength = std::int16_t(p.length);
        dm.pub.dmPanningWidth = p.exactWidth;
        dm.pub.dmPanningHeight = p.exactLength;
        dm.pub.dmOrientation =
            p.landscape ? qx::platform::DMORIENT_LANDSCAPE : qx::platform::DMORIENT_PORTRAIT;
        auto engine = std::make_unique<EngineDevice>();
        GDIINFO gdi {};
        DEVINFO dev {};
        engine->driver = hooks.enablePDEV(&dm, u"quorixpdf:/", 0, nullptr, sizeof gdi,
            reinterpret_cast<ULONG*>(&gdi), sizeof dev, &dev, engine.get(), queue.c_str(), nullptr);
        if (!engine->driver)
            return nullptr;
        engine->dpi = gdi.ulAspectX > 0 ? int(gdi.ulAspectX) : 300;
        engine->scale = p.scale;
        engines.push_back(std::move(engine));
        return engines.back().get();
    };
    auto release = [&] {
        for (auto& engine : engines) {
            if (engine->driver) {
                hooks.disableSurface(engine->driver);
                hooks.disablePDEV(engine->driver);
            }
        }
        engines.clear();
    };
    for (int i = 0; i < pages; ++i) {
        const Paper size = paperOf(document, i);
        if (size.scale < 1) {
            std::fprintf(stderr, "WARNING: page %d is larger than 3276.7 mm: scaled to %.1f%%\n",
                i + 1, size.scale * 100);
            qx::fxc::WriteJobLog(
                QStringLiteral("\"%1\" page %2 is larger than 3276.7 mm: scaled to %3%")
                    .arg(QString::fromStdU16String(title))
                    .arg(i + 1)
                    .arg(size.scale * 100, 0, 'f', 1));
        }
        if (!current || !(size == paper)) {
            EngineDevice* next = makeDevice(size);
            if (!next) {
                release();
                return cancelJob("The printer device could not be made");
            }
            if (current && !hooks.resetPDEV(current->driver, next->driver)) {
                release();
                return cancelJob("The printer device could not be reset");
            }
            hooks.completePDEV(next->driver, next);
            next->surface = hooks.enableSurface(next->driver);
            if (!next->surface) {
                release();
                return cancelJob("The drawing surface could not be made");
            }
            EngSetAbortFlag(next->surface, &g_cancelled);
            if (current) {
                hooks.disableSurface(current->driver);
                hooks.disablePDEV(current->driver);
                current->driver = nullptr;
            }
            current = next;
            paper = size;
        }
        SURFOBJ* surface = SurfaceObject(current->surface);
        if (!started) {
            if (!hooks.startDoc(surface, title.c_str(), jobId)) {
                release();
                return cancelJob("The PDF file could not be created");
            }
            started = true;
        }
        if (g_cancelled) {
            release();
            return cancelledJob(title8.c_str());
        }
        std::fprintf(stderr, "PAGE: %d 1\n", i + 1);
        if (!hooks.startPage(surface)) {
            release();
            return cancelJob("A page could not be written");
        }
        drawPage(document, i, hooks, *current, fonts, title);
        if (g_cancelled || !hooks.sendPage(surface)) {
            release();
            return g_cancelled ? cancelledJob(title8.c_str())
                               : cancelJob("A page could not be written");
        }
    }
    const BOOL done = !g_cancelled && started && hooks.endDoc(SurfaceObject(current->surface), 0);
    release();
    if (wasCancelled(false))
        return cancelledJob(title8.c_str());
    if (!done)
        return cancelJob("The PDF file could not be written");
    std::fprintf(stderr, "INFO: The PDF file is written\n");
    return kBackendOk;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 1) {
        std::printf("direct quorixpdf \"Unknown\" \"QuorixPDF Printer\"\n");
        return kBackendOk;
    }
    if (argc < 6 || argc > 7) {
        std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
        return kBackendFailed;
    }
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGPIPE, SIG_IGN);
    QByteArray data;
    const bool read = readJob(argc, argv, data);
    if (!becomeUser(argv[2]))
        return cancelJob("The job's user is unknown or cannot be taken on");
    if (wasCancelled(!read))
        return cancelledJob(argv[3]);
    if (!read)
        return cancelJob("The job could not be read");
    // Nothing reached the backend: the filters in front made no page (page ranges past the end).
    const bool nothing = data.isEmpty();
    // A font the job names without its program is printed in an installed face.
    qx::pdfcore::drawMissingProgramsWithInstalledFaces(true);
    qx::pdfcore::OpenResult opened = qx::pdfcore::Document::openMemory(data);
    data.clear();
    int pageCount = 0;
    bool readable = false;
    try {
        pageCount = opened ? opened.document.pageCount() : 0;
        readable = opened && !opened.document.wasRepaired();
    } catch (...) {
        pageCount = 0;
    }
    if (pageCount <= 0 && wasCancelled(!readable))
        return cancelledJob(argv[3]);
    // A PDF locked by its user password: no page can be read, and it is not damaged.
    if (opened.status == qx::pdfcore::Status::NeedsPassword ||
        opened.status == qx::pdfcore::Status::WrongPassword)
        return failJob(argv[3], "The job is protected by a password");
    if (pageCount <= 0)
        return failJob(argv[3],
            readable || nothing ? "The job has no pages"
                                : "The job is damaged: it is no readable PDF document");
    void* library = loadDriver();
    if (!library)
        return failJob(argv[3], "The printer driver libqel_pnx_drv.so could not be loaded");
    using EnableDriverFn = BOOL (*)(ULONG, ULONG, DRVENABLEDATA*);
    auto enableDriver = reinterpret_cast<EnableDriverFn>(::dlsym(library, "DrvEnableDriver"));
    DRVENABLEDATA enabled {};
    Hooks hooks;
    if (!enableDriver || !enableDriver(DDI_DRIVER_VERSION_NT5, sizeof enabled, &enabled) ||
        !readHooks(enabled, hooks)) {
        ::dlclose(library);
        return failJob(argv[3], "The printer driver does not answer");
    }
    const char* printer = std::getenv("PRINTER");
    int result = kBackendCancel;
    try {
        result = printJob(opened.document, jobDevMode(argv[5]), hooks,
            QString::fromUtf8(argv[3]).toStdU16String(), ULONG(std::strtoul(argv[1], nullptr, 10)),
            QString::fromUtf8(printer ? printer : "QuorixPDF_Printer").toStdU16String());
    } catch (...) {
        result = wasCancelled(false) ? cancelledJob(argv[3])
                                     : failJob(argv[3], "The job could not be converted");
    }
    opened.document = qx::pdfcore::Document();
    ::dlclose(library);
    return result;
}
