/*
 * Derives the program, data and temporary folders from /proc and the environment, keeps one
 * private results folder per process, replaces files and compares paths. Paths are QString inside
 * and become native bytes for system calls. The results folder is cached in a global under a mutex
 * and checked again before it is handed out or deleted; the clean-up functions recognise what dead
 * processes left by the pid in the names. The replacing overloads end in writeFileWhole or
 * writeFileFrom and leave the cause of a failure in errno.
 */
#include "platform/paths.h"

#include "platform/files/native_names.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qx::platform {

namespace {

QString fromLocal(const char* s)
{
    return qx::platform::pathFromNative(s);
}
QByteArray toLocal(const QString& s)
{
    return qx::platform::nativePath(s);
}

QString errnoText(int err)
{
    return systemErrorText(err);
}

QString envPath(const char* name)
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? QString() : qx::platform::pathFromNative(v);
}

QString homeFolder()
{
    QString h = envPath("HOME");
    return h.isEmpty() ? QDir::homePath() : h;
}

QString parentOf(const QString& path)
{
    // "a" gives ".", "/a" gives "/" and "/a/b" gives "/a"; "/" is its own parent, so canonicalPath
    // can meet ".." at the root and stay there.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

}  // namespace

QString programPath()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = 0;
    return fromLocal(buf);
}

QString programFolder()
{
    const QString exe = programPath();
    return exe.isEmpty() ? QString() : parentOf(exe);
}

QString userDataFolder()
{
    QString base = envPath("XDG_DATA_HOME");
    // A relative value is ignored, so XDG_DATA_HOME cannot make the result depend on the current
    // folder.
    if (base.isEmpty() || !base.startsWith(u'/'))
        base = homeFolder() + QStringLiteral("/.local/share");
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base;
}

QString appDataFolder()
{
    return userDataFolder() + QStringLiteral("/QuorixSoft/QuorixPDF");
}

bool makePrivateFolder(const QString& folder)
{
    const QByteArray path = qx::platform::nativePath(folder);
    if (path.isEmpty())
        return false;
    // A level ends at each "/" after the first character and at the end of the path: "/a/b" makes
    // "/a" at i = 2 and "/a/b" at i = 4. Starting at 1 keeps the leading "/" from giving an empty
    // level.
    for (qsizetype i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path.at(i) != '/')
            continue;
        const QByteArray level = path.left(i);
        if (::mkdir(level.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // mkdir reports EEXIST for a plain file of that name too, so this check decides whether a
    // folder is there; stat also accepts a link to one.
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString tempFolder()
{
    QString t = envPath("TMPDIR");
    if (t.isEmpty() || !t.startsWith(u'/'))
        t = QStringLiteral("/tmp");
    while (t.size() > 1 && t.endsWith(u'/'))
        t.chop(1);
    return t;
}

QString makeTempFile(const QString& prefix, const QString& suffix)
{
    QString start = prefix;
    if (!start.contains(u'/'))
        start = tempFolder() + u'/' + start;
    else if (!start.startsWith(u'/'))
        start = QDir::currentPath() + u'/' + start;
    // mkostemps overwrites the six X in place and needs them right before the suffix, whose length
    // it takes in native bytes, not in QString characters; ".pdf" gives 4.
    QByteArray templ = toLocal(start + QStringLiteral("XXXXXX") + suffix);
    const int fd = ::mkostemps(templ.data(), static_cast<int>(toLocal(suffix).size()), O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    return fromLocal(templ.constData());
}

namespace {

QString resultsPrefix()
{
    // For uid 1000 this is "QuorixPDF-1000-"; the closing dash keeps the prefix of uid 100 from
    // matching names of uid 1000.
    return QStringLiteral("QuorixPDF-%1-").arg(::geteuid());
}

// A real folder (no link) of this user's that nobody else may enter.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 0077) == 0;
}

// Removes a folder's entries (files and folders, never following a link) and the folder.
void removeTree(const QByteArray& path)
{
    if (DIR* dir = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray child = path + '/' + name;
            struct stat st {};
            // lstat reports a link as a link, so the link is unlinked and its target stays.
            // Failures are not reported: if an entry remains, rmdir fails and the folder stays as
            // well.
            if (::lstat(child.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                removeTree(child);
            else
                ::unlink(child.constData());
        }
        ::closedir(dir);
    }
    ::rmdir(path.constData());
}

// The temporary files "qx-incremental-<pid>-XXXXXX.pdf" of this user's processes that no longer
// run, in the temporary folder.
void removeLeftIncrementalFiles()
{
    const QByteArray base = toLocal(tempFolder());
    const int dir = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // closedir closes the descriptor its list was made from, so the list gets a duplicate; `dir`
    // stays open for fstatat and unlinkat, which look names up in this same folder.
    DIR* list = dir >= 0 ? ::fdopendir(::dup(dir)) : nullptr;
    std::vector<QByteArray> gone;
    while (const dirent* entry = list ? ::readdir(list) : nullptr) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith("qx-incremental-") || !name.endsWith(".pdf"))
            continue;
        // 15 is the length of "qx-incremental-": "qx-incremental-4242-Ab12Cd.pdf" leaves
        // "4242-Ab12Cd.pdf", with the dash at 4 and the pid 4242.
        const QByteArray rest = name.mid(15);
        const qsizetype dash = rest.indexOf('-');
        bool ok = false;
        const long pid = dash > 0 ? rest.left(dash).toLong(&ok) : 0;
        struct stat st {};
        // Signal 0 only asks whether the process exists. ESRCH alone means it is gone, since EPERM
        // comes back for a living process of another user; errno must be read before fstatat can
        // change it.
        if (ok && pid > 0 && pid != long(::getpid()) && ::kill(pid_t(pid), 0) != 0 &&
            errno == ESRCH && ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            gone.push_back(name);
    }
    if (list)
        ::closedir(list);
    for (const QByteArray& name : gone)
        ::unlinkat(dir, name.constData(), 0);
    if (dir >= 0)
        ::close(dir);
}

// The folders a crashed process of this user left in `parent`.
void removeLeftResults(const QString& parent)
{
    const QByteArray prefix = toLocal(resultsPrefix());
    const QByteArray base = toLocal(parent);
    DIR* dir = ::opendir(base.constData());
    if (!dir)
        return;
    // Paths are gathered first and removed after closedir, so the folder does not change while
    // readdir walks it.
    std::vector<QByteArray> gone;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const QByteArray rest = name.mid(prefix.size());
        const qsizetype dash = rest.indexOf('-');
        bool ok = false;
        const long pid = dash > 0 ? rest.left(dash).toLong(&ok) : 0;
        if (!ok || pid <= 0 || pid == long(::getpid()))
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;  // still running (or not ours to ask)
        const QByteArray path = base + '/' + name;
        if (isPrivateFolder(path))
            gone.push_back(path);
    }
    ::closedir(dir);
    for (const QByteArray& path : gone)
        removeTree(path);
}

// Held for the whole of privateResultsFolder, so threads that ask at the same time share one
// folder. It is not recursive: code that holds it must not call privateResultsFolder or
// removePrivateResultsFolder.
std::mutex g_resultsMutex;
QString g_resultsFolder;

}  // namespace

QString privateResultsFolder()
{
    std::lock_guard<std::mutex> lock(g_resultsMutex);
    // A cached folder that was deleted or opened to others is forgotten and a new one made, so two
    // calls may return different paths.
    if (!g_resultsFolder.isEmpty()) {
        if (isPrivateFolder(toLocal(g_resultsFolder)))
            return g_resultsFolder;
        g_resultsFolder.clear();
    }
    QString parent = envPath("XDG_RUNTIME_DIR");
    if (parent.isEmpty() || !parent.startsWith(u'/') || !isPrivateFolder(toLocal(parent)))
        parent = tempFolder();
    while (parent.size() > 1 && parent.endsWith(u'/'))
        parent.chop(1);
    removeLeftResults(parent);
    QByteArray templ = toLocal(
        parent + u'/' + resultsPrefix() + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    // mkdtemp writes the real name into templ. On failure nothing is cached, and the next call
    // tries again.
    if (!::mkdtemp(templ.data()) || !isPrivateFolder(templ))
        return {};
    g_resultsFolder = fromLocal(templ.constData());
    return g_resultsFolder;
}

QString privateResultName(const QString& suffix)
{
    const QString folder = privateResultsFolder();
    unsigned char bytes[16];
    // A short read counts as a failure, so a name is never built from unset bytes.
    if (folder.isEmpty() || ::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return {};
    return folder + u'/' +
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), 16).toHex()) + suffix;
}

bool isInPrivateResultsFolder(const QString& path)
{
    if (!path.startsWith(u'/') || path.endsWith(u'/'))
        return false;
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = path.left(slash);
    const QString name = path.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        folder.isEmpty())
        return false;
    // In "/tmp/QuorixPDF-1000-42-Ab12Cd/x.pdf" the folder name carries the prefix for uid 1000;
    // with a further level "sub" before the file, the name tested is "sub" and the path is
    // refused.
    const QString folderName = folder.mid(folder.lastIndexOf(u'/') + 1);
    if (!folderName.startsWith(resultsPrefix()) || folder.contains(QLatin1String("/../")) ||
        folder.endsWith(QLatin1String("/..")) || folder.contains(QLatin1String("/./")))
        return false;
    return isPrivateFolder(toLocal(folder));
}

void removeLeftPrivateResults()
{
    const QString runtime = envPath("XDG_RUNTIME_DIR");
    if (runtime.startsWith(u'/') && isPrivateFolder(toLocal(runtime)))
        removeLeftResults(runtime);
    removeLeftResults(tempFolder());
    removeLeftIncrementalFiles();
    // The printer's jobs fall back to the user's cache folder.
    QString cache = envPath("XDG_CACHE_HOME");
    if (!cache.startsWith(u'/') && homeFolder().startsWith(u'/'))
        cache = homeFolder() + QStringLiteral("/.cache");
    struct stat st {};
    // The cache folder need only be a real folder of the user's, not closed to others;
    // removeLeftResults still tests each folder inside it. Without an absolute cache or home path
    // this step is skipped.
    if (cache.startsWith(u'/') && ::lstat(toLocal(cache).constData(), &st) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        removeLeftResults(cache);
}

void removePrivateResultsFolder()
{
    std::lock_guard<std::mutex> lock(g_resultsMutex);
    if (!g_resultsFolder.isEmpty() && isPrivateFolder(toLocal(g_resultsFolder)))
        removeTree(toLocal(g_resultsFolder));
    // Forgotten even when it was not removed, so a later privateResultsFolder call starts a new
    // folder.
    g_resultsFolder.clear();
}

namespace {
bool replaceWithData(
    const QString& target, const QByteArray& data, const FileWriteOptions& options, QString* error)
{
    return writeFileWhole(
        target,
        [&](int fd, QString* err) {
            if (writeAllTo(fd, data.constData(), data.size()))
                return true;
            // Building the message may change errno, so the cause of the failed write is kept and
            // put back for the caller.
            const int cause = errno;
            *err = QStringLiteral("cannot write: %1").arg(errnoText(cause));
            errno = cause;
            return false;
        },
        options, error);
}
}  // namespace

bool replaceFileAtomically(const QString& target, const QByteArray& data, QString* error)
{
    return replaceWithData(target, data, FileWriteOptions {}, error);
}

bool replaceFileAtomically(
    const QString& target, const QByteArray& data, const FileWriteOptions& options, QString* error)
{
    return replaceWithData(target, data, options, error);
}

bool replaceFileAtomically(
    const QString& target, const QByteArray& data, unsigned newFileMode, QString* error)
{
    FileWriteOptions options;
    options.newMode = static_cast<int>(newFileMode & 07777);
    return replaceWithData(target, data, options, error);
}

bool replaceFileAtomically(const QString& target, const QString& sourceFile, QString* error)
{
    return replaceFileAtomically(target, sourceFile, FileWriteOptions {}, error);
}

bool replaceFileAtomically(const QString& target, const QString& sourceFile,
    const FileWriteOptions& options, QString* error)
{
    // Never waits on a pipe or device put at the source's name.
    const int in = ::open(toLocal(sourceFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    // Tests the opened descriptor rather than the name, so the file checked is the one copied.
    // Something that opens but is not a regular file leaves no errno of its own and is reported as
    // EINVAL.
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int cause = in < 0 ? errno : EINVAL;
        if (in >= 0)
            ::close(in);
        if (error)
            *error = QStringLiteral("cannot open %1: %2").arg(sourceFile, errnoText(cause));
        errno = cause;
        return false;
    }
    const bool ok = writeFileFrom(in, target, options, error);
    const int cause = errno;
    ::close(in);
    errno = cause;
    return ok;
}

QString canonicalPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString abs = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    const QStringList parts = abs.split(u'/', Qt::SkipEmptyParts);
    QString resolved = QStringLiteral("/");  // real path while `existing`
    QStringList tail;                        // components below the existing part
    bool existing = true;
    for (const QString& part : parts) {
        if (part == QStringLiteral("."))
            continue;
        if (part == QStringLiteral("..")) {
            // ".." first cancels a component that does not exist; once none is left, the following
            // parts are looked up on disk again.
            if (!tail.isEmpty()) {
                tail.removeLast();
                if (tail.isEmpty())
                    existing = true;  // back inside the real part
            } else {
                // Links are already resolved here: if "/a/link" points to "/b/d", "/a/link/.."
                // becomes "/b", not "/a".
                resolved = parentOf(resolved);
            }
            continue;
        }
        if (existing) {
            const QString candidate =
                resolved == QStringLiteral("/") ? u'/' + part : resolved + u'/' + part;
            char buf[PATH_MAX];
            // Any realpath failure counts as not existing; from then on components are only
            // collected in `tail`.
            if (::realpath(toLocal(candidate).constData(), buf)) {
                resolved = fromLocal(buf);
                continue;
            }
            existing = false;
        }
        tail << part;
    }
    if (tail.isEmpty())
        return resolved;
    return (resolved == QStringLiteral("/") ? QString() : resolved) + u'/' + tail.join(u'/');
}

bool samePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    return canonicalPath(a) == canonicalPath(b);
}

}  // namespace qx::platform
