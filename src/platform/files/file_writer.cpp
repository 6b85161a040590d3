#include "platform/files/file_writer.h"

#include "platform/files/native_names.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <mutex>
#include <sys/file.h>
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

// A new intermediate name beside `target`: ".<name>.<random>.tmp", the name shortened to fit
// (room is left for the copy of the earlier contents, ".old" in place of ".tmp").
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

// The name of the copy of the earlier contents that goes with the intermediate `tmp`.
QString olderCopyName(const QString& tmp)
{
    return tmp.left(tmp.size() - 4) + QStringLiteral(".old");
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

// Copies the extended attributes (POSIX ACLs among them) of the file open at `fromFd` (or, when
// it is -1, of the entry `from`) to `fd`; what the file system does not keep is left out.
void copyAttributes(int fromFd, const QByteArray& from, int fd)
{
    auto list = [&](char* buf, size_t n) {
        return fromFd >= 0 ? ::flistxattr(fromFd, buf, n) : ::llistxattr(from.constData(), buf, n);
    };
    auto get = [&](const char* name, void* buf, size_t n) {
        return fromFd >= 0 ? ::fgetxattr(fromFd, name, buf, n)
                           : ::lgetxattr(from.constData(), name, buf, n);
    };
    ssize_t size = list(nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(size_t(size) + 1);
    size = list(names.data(), names.size());
    if (size <= 0)
        return;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size;
         name += std::strlen(name) + 1) {
        const ssize_t n = get(name, nullptr, 0);
        if (n < 0)
            continue;
        value.resize(size_t(n) + 1);
        const ssize_t got = get(name, value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(fd, name, value.data(), size_t(got), 0);
    }
}

// Gives the file at `fd` what creating it in `folder` with `mode` gives: the folder's default
// ACL masked by `mode` (as the kernel does), else `mode`, less the umask when `umaskApplies`.
void applyCreationMode(int fd, const QString& folder, mode_t mode, bool umaskApplies)
{
    enum : std::uint16_t { UserObj = 0x01, GroupObj = 0x04, Mask = 0x10, Other = 0x20 };
    constexpr size_t kHeader = 4, kEntry = 8;
    std::vector<char> acl(8192);
    const ssize_t n = ::getxattr(qx::platform::nativePath(folder).constData(),
        "system.posix_acl_default", acl.data(), acl.size());
    if (n >= ssize_t(kHeader + kEntry) && (size_t(n) - kHeader) % kEntry == 0) {
        bool hasMask = false;
        for (size_t at = kHeader; at < size_t(n); at += kEntry) {
            std::uint16_t tag = 0;
            std::memcpy(&tag, acl.data() + at, 2);
            hasMask = hasMask || tag == Mask;
        }
        for (size_t at = kHeader; at < size_t(n); at += kEntry) {
            std::uint16_t tag = 0, perm = 0;
            std::memcpy(&tag, acl.data() + at, 2);
            std::memcpy(&perm, acl.data() + at + 2, 2);
            if (tag == UserObj)
                perm &= (mode >> 6) & 7;
            else if (tag == Mask || (tag == GroupObj && !hasMask))
                perm &= (mode >> 3) & 7;
            else if (tag == Other)
                perm &= mode & 7;
            std::memcpy(acl.data() + at + 2, &perm, 2);
        }
        if (::fsetxattr(fd, "system.posix_acl_access", acl.data(), size_t(n), 0) == 0)
            return;
    }
    ::fchmod(fd, umaskApplies ? mode & ~mode_t(umaskFromProc()) : mode);
}

// True when this process can give a new file of its own neither the owner nor the group of `st`.
bool ownerWouldChange(const struct stat& st)
{
    if (::geteuid() == 0)
        return false;
    if (st.st_uid != ::geteuid())
        return true;
    if (st.st_gid == ::getegid())
        return false;
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(size_t(n > 0 ? n : 0));
    if (n > 0 && ::getgroups(n, groups.data()) == n)
        for (gid_t g : groups)
            if (g == st.st_gid)
                return false;
    return true;
}

constexpr int kPrivateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// A new private file `name` in the folder open at `dir`, locked while it is open (what a killed
// process left is then told from what a running one writes).
int createPrivateAt(int dir, const char* name)
{
    const int fd = ::openat(dir, name, kPrivateFlags, 0600);
    if (fd >= 0)
        (void)::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

// Copies the whole of `from` (read from 0) into `to` (written from 0), then cuts `to` there.
// `began` (if given) is set once the first byte of `to` may have changed.
bool copyInto(int from, int to, off_t size, bool* began = nullptr)
{
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0)
        return false;
    // Room for the new contents first, so that a full disk leaves the old ones.
    const int reserved = size > 0 ? ::posix_fallocate(to, 0, size) : 0;
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
        errno = reserved;
        return false;
    }
    if (began)
        *began = true;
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

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves `from` to `to` (names in the folder open at `dir`) only while `to` holds `seen`
// (nullptr: while no entry has that name): the two are exchanged and what came out is checked
// (and put back when it was not `seen`). A file system without exchange gets a look just before
// a plain rename; one that refuses a rename over a name (some network and FUSE file systems)
// gets the old file renamed aside to `aside` first, the new one renamed in, and the old one
// removed (put back when the new one cannot go in). `err`: EAGAIN when the name held something
// else.
bool renameOverSeen(
    int dir, const char* from, const char* to, const struct stat* seen, const char* aside, int* err)
{
    *err = 0;
    struct stat now {};
    const unsigned flags = seen ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(dir, from, dir, to, flags) == 0) {
        if (!seen)
            return true;
        if (::fstatat(dir, from, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(now, *seen)) {
            ::unlinkat(dir, from, 0);
            return true;
        }
        ::renameat2(dir, from, dir, to, RENAME_EXCHANGE);
        *err = EAGAIN;
        return false;
    }
    if (errno == EEXIST && !seen) {
        *err = EAGAIN;
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        *err = errno;
        return false;
    }
    const bool holds = ::fstatat(dir, to, &now, AT_SYMLINK_NOFOLLOW) == 0;
    if (seen ? !holds || !sameEntry(now, *seen) : holds) {
        *err = EAGAIN;
        return false;
    }
    if (::renameat(dir, from, dir, to) == 0)
        return true;
    *err = errno;
    if (!seen || (*err != EEXIST && *err != ENOTEMPTY && *err != EPERM && *err != ENOTSUP) ||
        !aside)
        return false;
    // The old file aside (only while it is what was looked at), the new one in, the old one gone.
    if (::renameat(dir, to, dir, aside) != 0) {
        *err = errno;
        return false;
    }
    if (::fstatat(dir, aside, &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(now, *seen)) {
        ::renameat(dir, aside, dir, to);
        *err = EAGAIN;
        return false;
    }
    if (::renameat(dir, from, dir, to) != 0) {
        *err = errno;
        ::renameat(dir, aside, dir, to);
        return false;
    }
    ::unlinkat(dir, aside, 0);
    *err = 0;
    return true;
}

// Removes `name` (in the folder open at `dir`) when it still names the file open at `fd`.
void removeIfSameAt(int dir, const char* name, int fd)
{
    struct stat mine {
    }, now {};
    if (fd >= 0 && ::fstat(fd, &mine) == 0 &&
        ::fstatat(dir, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(now, mine))
        ::unlinkat(dir, name, 0);
}

// True while `folder` (a path) still reaches the folder open at `dir`.
bool folderStillAt(int dir, const QString& folder)
{
    struct stat a {
    }, b {};
    return ::fstat(dir, &a) == 0 && ::stat(qx::platform::nativePath(folder).constData(), &b) == 0 &&
        sameEntry(a, b);
}

}  // namespace

FileIdentity fileIdentityOf(const QString& path)
{
    FileIdentity id;
    const QString file = resolvedTarget(path, true);
    struct stat st {
    }, dir {};
    if (path.isEmpty() || ::stat(qx::platform::nativePath(file).constData(), &st) != 0)
        return id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    if (::stat(qx::platform::nativePath(folderOf(file)).constData(), &dir) == 0) {
        id.folderDevice = dir.st_dev;
        id.folderInode = dir.st_ino;
    }
    return id;
}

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

int createPrivateFile(const QString& path)
{
    return createPrivateAt(AT_FDCWD, qx::platform::nativePath(path).constData());
}

int createPrivateFileBeside(const QString& wanted, QString* made)
{
    const QString folder = folderOf(wanted);
    const QString name = nameOf(wanted);
    const long limit = nameLimit(folder);
    const qsizetype dot = name.lastIndexOf(u'.');
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString path = wanted;
        if (attempt > 0 || qx::platform::nativePath(name).size() > limit) {
            const QString random = randomText();
            if (random.isEmpty()) {
                errno = EIO;
                return -1;
            }
            path = folder + u'/' +
                fitted(QString(), dot > 0 ? name.left(dot) : name,
                    u'.' + random + (dot > 0 ? name.mid(dot) : QString()), limit);
        }
        const int fd = createPrivateFile(path);
        if (fd >= 0) {
            if (made)
                *made = path;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void removeIfSame(const QString& path, int fd)
{
    struct stat mine {
    }, now {};
    const QByteArray name = qx::platform::nativePath(path);
    if (fd >= 0 && ::fstat(fd, &mine) == 0 && ::lstat(name.constData(), &now) == 0 &&
        now.st_dev == mine.st_dev && now.st_ino == mine.st_ino)
        ::unlink(name.constData());
}

bool replacingChangesOwner(const QString& target)
{
    struct stat st {};
    return ::stat(qx::platform::nativePath(target).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        ownerWouldChange(st);
}

InterruptedWrite interruptedWriteOf(const QString& target)
{
    InterruptedWrite found;
    const QString folder = folderOf(target);
    const QString wanted = nameOf(target);
    const long limit = nameLimit(folder);
    DIR* dir = ::opendir(qx::platform::nativePath(folder).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        // ".<name>.<random>.old", the name perhaps shortened to fit.
        const QByteArray raw(entry->d_name);
        const QString name = qx::platform::pathFromNative(raw);
        if (!name.startsWith(u'.') || !name.endsWith(QStringLiteral(".old")))
            continue;
        const QString stem = name.mid(1, name.size() - 5);
        const qsizetype dot = stem.lastIndexOf(u'.');
        if (dot <= 0)
            continue;
        const QString base = stem.left(dot);
        if (base != wanted && !(wanted.startsWith(base) && raw.size() >= limit - 1))
            continue;
        const QString older = folder + u'/' + name;
        const QString newer = older.left(older.size() - 4) + QStringLiteral(".tmp");
        // Only what this user made, never a link.
        struct stat o {
        }, n {};
        if (::lstat(qx::platform::nativePath(older).constData(), &o) != 0 || !S_ISREG(o.st_mode) ||
            o.st_uid != ::geteuid() ||
            ::lstat(qx::platform::nativePath(newer).constData(), &n) != 0 || !S_ISREG(n.st_mode) ||
            n.st_uid != ::geteuid())
            continue;
        found.newer = newer;
        found.older = older;
        break;
    }
    ::closedir(dir);
    return found;
}

namespace {

// True for the random part of a name made beside a file (randomText's digits and letters).
bool isRandomPart(const QString& part)
{
    if (part.isEmpty() || part.size() > 13)
        return false;
    for (QChar c : part)
        if (!(c >= u'0' && c <= u'9') && !(c >= u'a' && c <= u'z'))
            return false;
    return true;
}

// True when `entry` of the folder open at `dir` is a regular file of this user that no process
// holds (locked): what a killed save left. With `privateOnly`, only a file nobody else may read
// (as the program makes them).
bool abandonedAt(int dir, const char* entry, bool privateOnly = false)
{
    const int fd = ::openat(dir, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {
    }, named {};
    const bool abandoned = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid() && st.st_nlink == 1 && (!privateOnly || !(st.st_mode & 077)) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(named, st);
    ::close(fd);
    return abandoned;
}

// True when the files `a` and `b` of the folder open at `dir` hold the same bytes.
bool sameContentsAt(int dir, const char* a, const char* b)
{
    const int fa = ::openat(dir, a, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int fb = ::openat(dir, b, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat sa {
    }, sb {};
    bool same = fa >= 0 && fb >= 0 && ::fstat(fa, &sa) == 0 && ::fstat(fb, &sb) == 0 &&
        S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_size == sb.st_size;
    std::vector<char> x(1 << 16), y(1 << 16);
    for (off_t at = 0; same && at < sa.st_size;) {
        const ssize_t n = ::pread(fa, x.data(), x.size(), at);
        same = n > 0 && ::pread(fb, y.data(), size_t(n), at) == n &&
            std::memcmp(x.data(), y.data(), size_t(n)) == 0;
        at += n > 0 ? n : 0;
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

}  // namespace

int removeLeftoversOf(const QString& target)
{
    const QString folder = folderOf(target);
    const QString wanted = nameOf(target);
    if (wanted.isEmpty())
        return 0;
    const long limit = nameLimit(folder);
    const int dir =
        ::open(qx::platform::nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return 0;
    DIR* list = ::fdopendir(::dup(dir));
    if (!list) {
        ::close(dir);
        return 0;
    }
    // "<stem>" and "<suffix>" of the save's own temporary "~$<name>" (see createPrivateFileBeside).
    const QString temporary = QStringLiteral("~$") + wanted;
    const qsizetype dot = temporary.lastIndexOf(u'.');
    const QString stem = dot > 2 ? temporary.left(dot) : temporary;
    const QString suffix = dot > 2 ? temporary.mid(dot) : QString();
    auto shortened = [&](const QString& base, const QByteArray& raw) {
        return wanted.startsWith(base) && raw.size() >= limit - 1;
    };
    std::vector<QByteArray> candidates;
    QStringList names;
    while (const dirent* entry = ::readdir(list)) {
        const QByteArray raw(entry->d_name);
        const QString name = qx::platform::pathFromNative(raw);
        names << name;
        bool ours = name == temporary;
        if (!ours && name.startsWith(stem + u'.') && name.endsWith(suffix))
            ours = isRandomPart(
                name.mid(stem.size() + 1, name.size() - stem.size() - 1 - suffix.size()));
        if (!ours && name.startsWith(u'.') &&
            (name.endsWith(QStringLiteral(".tmp")) || name.endsWith(QStringLiteral(".cpy")))) {
            // ".<name>.<random>.tmp", the name perhaps shortened to fit.
            const QString inner = name.mid(1, name.size() - 5);
            const qsizetype last = inner.lastIndexOf(u'.');
            const QString base = last > 0 ? inner.left(last) : QString();
            ours = last > 0 && isRandomPart(inner.mid(last + 1)) &&
                (base == wanted || shortened(base, raw));
        }
        if (ours)
            candidates.push_back(raw);
    }
    ::closedir(list);
    int removed = 0;
    const QByteArray targetName = qx::platform::nativePath(wanted);
    for (const QByteArray& raw : candidates) {
        const QString name = qx::platform::pathFromNative(raw);
        // The new contents of an interrupted write in place go with the copy of the earlier ones
        // (offered back), unless the file came to hold them whole: then both go.
        const QString older = name.left(name.size() - 4) + QStringLiteral(".old");
        if (name.endsWith(QStringLiteral(".tmp")) && names.contains(older)) {
            const QByteArray olderName = qx::platform::nativePath(older);
            if (!abandonedAt(dir, raw.constData()) || !abandonedAt(dir, olderName.constData()) ||
                !sameContentsAt(dir, raw.constData(), targetName.constData()))
                continue;
            removed += ::unlinkat(dir, olderName.constData(), 0) == 0;
        } else if (!abandonedAt(dir, raw.constData(), name.startsWith(QStringLiteral("~$")))) {
            continue;
        }
        removed += ::unlinkat(dir, raw.constData(), 0) == 0;
    }
    ::close(dir);
    return removed;
}

bool writeFileFrom(
    int source, const QString& target, const FileWriteOptions& options, QString* error)
{
    return writeFileWhole(
        target,
        [source](int fd, QString* err) {
            std::vector<char> buf(1 << 16);
            for (off_t at = 0;;) {
                const ssize_t r = ::pread(source, buf.data(), buf.size(), at);
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0) {
                    const int cause = errno;
                    *err = QStringLiteral("cannot read: %1").arg(systemErrorText(cause));
                    errno = cause;
                    return false;
                }
                if (r == 0)
                    return true;
                if (!writeAllTo(fd, buf.data(), r))
                    return false;
                at += r;
            }
        },
        options, error);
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
    // A link at the name as given now (the person may have opened the file through it).
    struct stat given {};
    const bool givenIsLink = options.followLink &&
        ::lstat(qx::platform::nativePath(targetIn).constData(), &given) == 0 &&
        S_ISLNK(given.st_mode);
    const QString target = resolvedTarget(targetIn, options.followLink);
    const QString folder = folderOf(target);
    const QByteArray targetName = qx::platform::nativePath(nameOf(target));
    const char* const tname = targetName.constData();

    // Everything beside the target is made, looked at, renamed and removed through the folder's
    // descriptor: a folder moved away meanwhile takes our files with it, none lands elsewhere.
    const int dir =
        ::open(qx::platform::nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        const int err = errno;
        return fail(QStringLiteral("cannot write %1: %2").arg(target, errText(err)), err);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } dirCloser {dir};

    struct stat old {};
    bool exists = ::fstatat(dir, tname, &old, AT_SYMLINK_NOFOLLOW) == 0;
    // What the name held when first looked at (the link itself when it is replaced): the rename
    // goes over it only while the name still holds it.
    const bool hadEntry = exists;
    const struct stat seen = old;
    if (options.mustBeNew && (exists || errno != ENOENT)) {
        const int err = exists ? EEXIST : errno;
        return fail(QStringLiteral("cannot write %1: %2").arg(target, errText(err)), err);
    }
    if (exists && S_ISLNK(old.st_mode)) {
        if (options.followLink)
            return fail(QStringLiteral("%1 changed while it was written").arg(target), ELOOP);
        exists = false;  // the link itself is replaced
    } else if (exists && S_ISDIR(old.st_mode)) {
        return fail(QStringLiteral("%1: %2").arg(target, errText(EISDIR)), EISDIR);
    } else if (exists && !S_ISREG(old.st_mode)) {
        return fail(QStringLiteral("%1 is not a regular file").arg(target), EINVAL);
    } else if (exists && ::faccessat(dir, tname, W_OK, AT_EACCESS) != 0) {
        const int err = errno;
        return fail(QStringLiteral("cannot write %1: %2").arg(target, errText(err)), err);
    } else if (!exists && errno != ENOENT) {
        const int err = errno;
        return fail(QStringLiteral("cannot write %1: %2").arg(target, errText(err)), err);
    }
    if (options.opened.known()) {
        // Never written through what was put at the name since the person opened it.
        const FileIdentity& was = options.opened;
        const bool same = exists && old.st_dev == was.device && old.st_ino == was.inode;
        if (!same && givenIsLink)
            return fail(QStringLiteral("%1 is now a link to %2").arg(targetIn, target), ESTALE);
        struct stat here {};
        if (was.folderInode != 0 &&
            (::fstat(dir, &here) != 0 || here.st_dev != was.folderDevice ||
                here.st_ino != was.folderInode))
            return fail(QStringLiteral("%1 is now in another folder than the one opened: %2 was "
                                       "replaced")
                            .arg(targetIn, folder),
                ESTALE);
        if (!same && exists &&
            (!options.replaceOther || old.st_nlink > 1 ||
                (options.keepOwnerInPlace && ownerWouldChange(old))))
            return fail(QStringLiteral("%1 is now another file than the one opened%2")
                            .arg(targetIn,
                                old.st_nlink > 1 ? QStringLiteral(" (a file with %1 names)")
                                                       .arg(qulonglong(old.st_nlink))
                                                 : QString()),
                ESTALE);
    }
    // The attributes come from the file itself, opened once (never a pipe, never through a
    // link, and only while it is the file looked at); a file this process may not read is
    // asked by name.
    int oldFd = -1;
    if (exists && !traced("identity", target))
        return fail(QStringLiteral("cannot open %1: %2").arg(target, errText(ENOSPC)), ENOSPC);
    if (exists) {
        oldFd = ::openat(dir, tname, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat now {};
        if ((oldFd < 0 && errno != EACCES) ||
            (oldFd >= 0 && (::fstat(oldFd, &now) != 0 || !sameEntry(now, old)))) {
            if (oldFd >= 0)
                ::close(oldFd);
            return fail(QStringLiteral("%1 changed while it was written").arg(target), EAGAIN);
        }
    }
    auto closeOld = [&] {
        if (oldFd >= 0)
            ::close(oldFd);
        oldFd = -1;
    };
    const bool inPlace = exists && options.followLink &&
        (old.st_nlink > 1 || (options.keepOwnerInPlace && ownerWouldChange(old)));

    QString tmp;
    QByteArray tmpName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = intermediateName(target);
        if (tmp.isEmpty()) {
            closeOld();
            return fail(QStringLiteral("no random name"), EIO);
        }
        tmpName = qx::platform::nativePath(nameOf(tmp));
        if (!traced("create", tmp))
            break;
        fd = createPrivateAt(dir, tmpName.constData());
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        closeOld();
        return fail(
            QStringLiteral("cannot create a temporary file in %1: %2").arg(folder, errText(err)),
            err);
    }
    const char* const iname = tmpName.constData();
    auto abandon = [&](const QString& what, int cause) {
        removeIfSameAt(dir, iname, fd);
        ::close(fd);
        traced("remove", tmp);
        closeOld();
        return fail(what, cause);
    };
    auto stepFailed = [&](const char* what) {
        const int err = errno;
        return abandon(
            QStringLiteral("cannot %1 %2: %3").arg(QString::fromLatin1(what), target, errText(err)),
            err);
    };
    auto changed = [&] {
        return abandon(QStringLiteral("%1 changed while it was written").arg(target), EAGAIN);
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
    if (inPlace) {
        // The file keeps its own owner, group, mode and attributes; the intermediate stays private.
    } else if (exists) {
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
        copyAttributes(oldFd, qx::platform::nativePath(target), fd);
    } else {
        traced("mode", tmp);
        applyCreationMode(fd, folder, options.newMode >= 0 ? mode_t(options.newMode) : mode_t(0666),
            options.newMode < 0);
    }
    closeOld();
    if (options.flush && (!traced("fsync", tmp) || ::fsync(fd) != 0))
        return stepFailed("flush");

    if (inPlace) {
        // Every name of the file keeps the new contents (and the file its owner): written in
        // place from the whole copy, after a whole private copy of the earlier contents, so that
        // an interruption leaves one of them whole. (A file of the program's own is replaced under
        // its name only: a hard link put there names someone else's file.)
        traced("in-place", target);
        if (!folderStillAt(dir, folder))
            return changed();
        int out = ::openat(dir, tname, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool readable = out >= 0;
        if (out < 0 && errno == EACCES)
            out = ::openat(dir, tname, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat now {};
        if (out < 0 && errno == ELOOP)
            return changed();
        if (out < 0)
            return stepFailed("write");
        if (::fstat(out, &now) != 0 || !S_ISREG(now.st_mode) || !sameEntry(now, old)) {
            ::close(out);
            return changed();
        }
        // One writer in place at a time (another saver of the same file waits for this one).
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        while (::fcntl(out, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {}
        const QString older = olderCopyName(tmp);
        const QByteArray olderName = qx::platform::nativePath(nameOf(older));
        int keep = -1;
        if (readable) {
            // Made under another name and given its own once whole: a copy named ".old" is whole.
            const QString copying = older.left(older.size() - 4) + QStringLiteral(".cpy");
            const QByteArray copyingName = qx::platform::nativePath(nameOf(copying));
            keep = traced("old-copy", older) ? createPrivateAt(dir, copyingName.constData()) : -1;
            struct stat made {
            }, named {};
            const bool whole = keep >= 0 && copyInto(out, keep, now.st_size) &&
                (!options.flush || ::fsync(keep) == 0) && ::fstat(keep, &made) == 0 &&
                ::fstatat(dir, copyingName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameEntry(named, made) &&
                ::renameat(dir, copyingName.constData(), dir, olderName.constData()) == 0;
            if (!whole) {
                const int err = errno;
                if (keep >= 0) {
                    removeIfSameAt(dir, copyingName.constData(), keep);
                    ::close(keep);
                }
                ::close(out);
                errno = err;
                return stepFailed("write");
            }
        }
        auto dropOlder = [&] {
            if (keep >= 0) {
                removeIfSameAt(dir, olderName.constData(), keep);
                ::close(keep);
                keep = -1;
            }
        };
        bool began = false;
        if (!copyInto(fd, out, size, &began) || (options.flush && ::fsync(out) != 0)) {
            const int err = errno;
            ::close(out);
            if (!began) {
                // Not begun (no room): the file holds its earlier contents as they were.
                dropOlder();
                errno = err;
                return stepFailed("write");
            }
            // Both whole versions stay, named.
            if (keep >= 0)
                ::close(keep);
            ::close(fd);
            return fail(QStringLiteral("cannot write %1: %2; its new contents are in %3%4")
                            .arg(target, errText(err), tmp,
                                readable ? QStringLiteral(", its earlier ones in %1").arg(older)
                                         : QString()),
                err);
        }
        ::close(out);
        dropOlder();
        removeIfSameAt(dir, iname, fd);
        ::close(fd);
    } else {
        // The name goes over the target only while it names this file (in a folder others may
        // write, another entry may have been put in its place) and the target's name still holds
        // what was looked at; afterwards the target must be it.
        struct stat mine {
        }, named {};
        auto isMine = [&](const char* name) {
            return ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameEntry(named, mine);
        };
        if (::fstat(fd, &mine) != 0)
            return stepFailed("write");
        const bool traceAllows = traced("rename", target);
        const bool stillMine = isMine(iname);
        if (!traceAllows || !stillMine) {
            const int err = traceAllows ? EAGAIN : ENOSPC;
            if (stillMine)
                ::unlinkat(dir, iname, 0);
            ::close(fd);
            traced("remove", tmp);
            return fail(err == ENOSPC
                    ? QStringLiteral("cannot rename %1 to %2: %3").arg(tmp, target, errText(err))
                    : QStringLiteral("%1 changed while it was written").arg(tmp),
                err);
        }
        if (!folderStillAt(dir, folder))
            return changed();
        int err = 0;
        const QByteArray asideName = qx::platform::nativePath(nameOf(olderCopyName(tmp)));
        if (!renameOverSeen(
                dir, iname, tname, hadEntry ? &seen : nullptr, asideName.constData(), &err)) {
            if (err == EAGAIN && options.mustBeNew)
                return abandon(
                    QStringLiteral("cannot write %1: %2").arg(target, errText(EEXIST)), EEXIST);
            if (err == EAGAIN)
                return changed();
            errno = err;
            return abandon(
                QStringLiteral("cannot rename %1 to %2: %3").arg(tmp, target, errText(err)), err);
        }
        if (!isMine(tname)) {
            ::close(fd);
            return fail(QStringLiteral("%1 changed while it was written").arg(target), EAGAIN);
        }
        if (::close(fd) != 0) {
            const int cause = errno;
            return fail(QStringLiteral("cannot close %1: %2").arg(tmp, errText(cause)), cause);
        }
    }
    if (options.flush) {
        traced("fsync-folder", folder);
        ::fsync(dir);
    }
    if (error)
        error->clear();
    return true;
}

}  // namespace qx::platform
