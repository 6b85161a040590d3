#include "platform/files/file_writer.h"

#include "platform/files/native_names.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace qx::platform {

namespace {

std::mutex g_traceMutex;
std::function<bool(const char*, const QString&)> g_trace;

// False when a test made this step fail (errno is then ENOSPC).
bool traced(const char* step, const QString& path)
{
    std::function<bool(const char*, const QString&)> trace;
    {
        std::lock_guard<std::mutex> lock(g_traceMutex);
        trace = g_trace;
    }
    if (!trace || trace(step, path))
        return true;
    errno = ENOSPC;
    return false;
}

QString errText(int err)
{
    return systemErrorText(err);
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The longest file name the folder's file system takes.
long nameLimit(const QString& folder)
{
    const long limit = ::pathconf(qx::platform::nativePath(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

QString randomText()
{
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes))
        return {};
    quint64 v = 0;
    for (unsigned char b : bytes)
        v = (v << 8) | b;
    return QString::number(v, 36);
}

// `prefix` + `name` shortened (whole characters) + `suffix`, within `limit` bytes.
QString fitted(const QString& prefix, QString name, const QString& suffix, long limit)
{
    const qsizetype room = limit - qx::platform::nativePath(prefix + suffix).size();
    while (!name.isEmpty() && qx::platform::nativePath(name).size() > room)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return prefix + name + suffix;
}

// A new intermediate name beside `target`: ".<name>.<random>.tmp", the name shortened to fit.
QString intermediateName(const QString& target)
{
    const QString folder = folderOf(target);
    const QString random = randomText();
    if (random.isEmpty())
        return {};
    return folder + u'/' +
        fitted(QStringLiteral("."), nameOf(target), u'.' + random + QStringLiteral(".tmp"),
            nameLimit(folder));
}

// The file a replacement goes to: with `follow`, a symbolic link is followed (the link stays).
QString resolvedTarget(const QString& target, bool follow)
{
    const QByteArray t = qx::platform::nativePath(target);
    struct stat st {};
    if (!follow || ::lstat(t.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    char buf[PATH_MAX];
    if (::realpath(t.constData(), buf))
        return qx::platform::pathFromNative(buf);
    // A dangling link: the file it names is made.
    const ssize_t n = ::readlink(t.constData(), buf, sizeof buf - 1);
    if (n <= 0)
        return target;
    buf[n] = 0;
    const QString link = qx::platform::pathFromNative(buf);
    return link.startsWith(u'/') ? link : folderOf(target) + u'/' + link;
}

unsigned umaskFromProc()
{
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned mask = 0;
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                std::fclose(f);
                return mask;
            }
        }
        std::fclose(f);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Copies the extended attributes (POSIX ACLs among them) of `from` to `fd`; what the file
// system does not keep is left out.
void copyAttributes(const QByteArray& from, int fd)
{
    ssize_t size = ::llistxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(size_t(size) + 1);
    size = ::llistxattr(from.constData(), names.data(), names.size());
    if (size <= 0)
        return;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size;
         name += std::strlen(name) + 1) {
        const ssize_t n = ::lgetxattr(from.constData(), name, nullptr, 0);
        if (n < 0)
            continue;
        value.resize(size_t(n) + 1);
        const ssize_t got = ::lgetxattr(from.constData(), name, value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(fd, name, value.data(), size_t(got), 0);
    }
}

// Copies the whole of `from` (read from 0) into `to` (written from 0), then cuts `to` there.
bool copyInto(int from, int to, off_t size)
{
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0)
        return false;
    // Room for the new contents first, so that a full disk leaves the old ones.
    const int reserved = size > 0 ? ::posix_fallocate(to, 0, size) : 0;
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
        errno = reserved;
        return false;
    }
    std::vector<char> buf(1 << 16);
    for (;;) {
        const ssize_t r = ::read(from, buf.data(), buf.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        if (!writeAllTo(to, buf.data(), r))
            return false;
    }
    return ::ftruncate(to, size) == 0;
}

}  // namespace

QString systemErrorText(int err)
{
    if (err == 0)
        return QStringLiteral("no error reported");
    // strerror_r (GNU form) never answers an empty text; an unknown number keeps its value.
    char buf[256];
    const char* text = ::strerror_r(err, buf, sizeof buf);
    return QString::fromLocal8Bit(text);
}

bool writeAllTo(int fd, const char* p, qsizetype n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, static_cast<size_t>(n));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= w;
    }
    return true;
}

unsigned defaultFileMode()
{
    return 0666u & ~umaskFromProc();
}

void setFileWriterTraceForTests(std::function<bool(const char* step, const QString& path)> trace)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace = std::move(trace);
}

QString freeNameBeside(const QString& wanted)
{
    const QString folder = folderOf(wanted);
    const QString name = nameOf(wanted);
    struct stat st {};
    const long limit = nameLimit(folder);
    if (qx::platform::nativePath(name).size() <= limit &&
        ::lstat(qx::platform::nativePath(wanted).constData(), &st) != 0 && errno == ENOENT)
        return wanted;
    const QString random = randomText();
    if (random.isEmpty())
        return {};
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    return folder + u'/' +
        fitted(QString(), dot > 0 ? name.left(dot) : name, u'.' + random + suffix, limit);
}

bool writeFileWhole(const QString& targetIn, const std::function<bool(int fd, QString* err)>& fill,
    const FileWriteOptions& options, QString* error)
{
    auto fail = [&](const QString& what, int cause) {
        if (error)
            *error = what;
        errno = cause;
        return false;
    };
    if (targetIn.isEmpty())
        return fail(QStringLiteral("empty target path"), ENOENT);
    const QString target = resolvedTarget(targetIn, options.followLink);
    const QByteArray targetBytes = qx::platform::nativePath(target);
    const QString folder = folderOf(target);

    struct stat old {};
    bool exists = ::lstat(targetBytes.constData(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        if (options.followLink)
            return fail(QStringLiteral("%1 changed while it was written").arg(target), ELOOP);
        exists = false;  // the link itself is replaced
    } else if (exists && S_ISDIR(old.st_mode)) {
        return fail(QStringLiteral("%1: %2").arg(target, errText(EISDIR)), EISDIR);
    } else if (exists && !S_ISREG(old.st_mode)) {
        return fail(QStringLiteral("%1 is not a regular file").arg(target), EINVAL);
    } else if (exists && ::faccessat(AT_FDCWD, targetBytes.constData(), W_OK, AT_EACCESS) != 0) {
        const int err = errno;
        return fail(QStringLiteral("cannot write %1: %2").arg(target, errText(err)), err);
    } else if (!exists && errno != ENOENT) {
        const int err = errno;
        return fail(QStringLiteral("cannot write %1: %2").arg(target, errText(err)), err);
    }

    QString tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = intermediateName(target);
        if (tmp.isEmpty())
            return fail(QStringLiteral("no random name"), EIO);
        if (!traced("create", tmp))
            break;
        fd = ::open(qx::platform::nativePath(tmp).constData(),
            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        return fail(
            QStringLiteral("cannot create a temporary file in %1: %2").arg(folder, errText(err)),
            err);
    }
    const QByteArray tmpBytes = qx::platform::nativePath(tmp);
    auto abandon = [&](const QString& what, int cause) {
        ::close(fd);
        ::unlink(tmpBytes.constData());
        traced("remove", tmp);
        return fail(what, cause);
    };
    auto stepFailed = [&](const char* what) {
        const int err = errno;
        return abandon(
            QStringLiteral("cannot %1 %2: %3").arg(QString::fromLatin1(what), target, errText(err)),
            err);
    };
    QString fillError;
    if (!fill(fd, &fillError)) {
        const int err = errno;
        return abandon(fillError.isEmpty()
                ? QStringLiteral("cannot write %1: %2").arg(target, errText(err))
                : fillError,
            err);
    }
    if (!traced("fill", tmp))
        return stepFailed("write");
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (exists) {
        // Owner and group as they were, as far as this process may give them.
        traced("owner", tmp);
        if (::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, uid_t(-1), old.st_gid);
        struct stat made {};
        if (options.ownerNotKept && ::fstat(fd, &made) == 0 &&
            (made.st_uid != old.st_uid || made.st_gid != old.st_gid))
            *options.ownerNotKept = true;
        traced("mode", tmp);
        ::fchmod(fd, old.st_mode & 07777);
        copyAttributes(targetBytes, fd);
    } else {
        traced("mode", tmp);
        ::fchmod(fd, options.newMode >= 0 ? mode_t(options.newMode) : mode_t(defaultFileMode()));
    }
    if (options.flush && (!traced("fsync", tmp) || ::fsync(fd) != 0))
        return stepFailed("flush");

    if (exists && old.st_nlink > 1 && options.followLink) {
        // Every name of the file keeps the new contents: written in place, from the whole copy.
        // (A file of the program's own is replaced under its name only: a hard link put there
        // names someone else's file.)
        traced("in-place", target);
        const int out = ::open(targetBytes.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat now {};
        if (out < 0)
            return stepFailed("write");
        if (::fstat(out, &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
            ::close(out);
            return abandon(QStringLiteral("%1 changed while it was written").arg(target), EAGAIN);
        }
        if (!copyInto(fd, out, size) || (options.flush && ::fsync(out) != 0)) {
            const int err = errno;
            ::close(out);
            errno = err;
            return stepFailed("write");
        }
        ::close(out);
        ::close(fd);
        ::unlink(tmpBytes.constData());
    } else {
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(tmpBytes.constData());
            return fail(QStringLiteral("cannot close %1: %2").arg(tmp, errText(err)), err);
        }
        if (!traced("rename", target) ||
            ::rename(tmpBytes.constData(), targetBytes.constData()) != 0) {
            const int err = errno;
            ::unlink(tmpBytes.constData());
            traced("remove", tmp);
            return fail(
                QStringLiteral("cannot rename %1 to %2: %3").arg(tmp, target, errText(err)), err);
        }
    }
    if (options.flush) {
        traced("fsync-folder", folder);
        const int dfd = ::open(
            qx::platform::nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    if (error)
        error->clear();
    return true;
}

}  // namespace qx::platform
