/*
 * Marks files as in use through flock and clears away matching ones that nobody marks. A holder
 * keeps a shared lock for as long as its descriptor is open; the cleaner tries for an exclusive
 * lock, which fails while a shared one exists. Both sides must therefore lock the file itself.
 */
#include "platform/held_files.h"

#include "platform/files/native_names.h"

#include <QFile>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform {

namespace {

bool lockShared(int fd)
{
    // A signal can interrupt the wait for an exclusive holder, so EINTR means try again.
    int result;
    do
        result = ::flock(fd, LOCK_SH);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

bool holdDescriptor(int fd)
{
    return fd >= 0 && lockShared(fd);
}

int holdFile(const QString& path)
{
    const int fd = ::open(qx::platform::nativePath(path).constData(),
        O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    // Checks run on the opened descriptor, so they describe the very file that gets locked.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        !lockShared(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void releaseHeldFile(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

int removeUnheldFiles(const QString& folder, const QString& prefix, const QString& suffix)
{
    const QByteArray base = qx::platform::nativePath(folder);
    const QByteArray head = qx::platform::nativePath(prefix);
    const QByteArray tail = qx::platform::nativePath(suffix);
    const int dirFd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The length test stops overlaps: "abc" begins with "ab" and ends with "bc", yet 3 < 4
        // rejects it.
        if (name.size() < head.size() + tail.size() || !name.startsWith(head) ||
            !name.endsWith(tail))
            continue;
        const int fd = ::openat(
            dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat st {};
        // An mtime later than `now` gives a negative age, which also spares an empty file.
        const bool candidate = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && !(st.st_size == 0 && now - st.st_mtime < 60);
        // Locks belong to the open file, so a hold by this same process refuses too.
        if (candidate && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The name must still be the file locked (not one made anew meanwhile).
            struct stat named {};
            if (::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                named.st_dev == st.st_dev && named.st_ino == st.st_ino &&
                ::unlinkat(dirFd, name.constData(), 0) == 0)
                ++removed;
        }
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

}  // namespace qx::platform
