/*
 * Keeps one regular file open under a shared flock and compares stat snapshots to tell whether the
 * file at its path has changed. Open remembers the path and leaves the work to Reopen, which locks
 * first and then takes the snapshot. Close gives up the descriptor but keeps path and snapshot, so
 * ChangedOutside still compares with the state noted before a Close and Reopen(false).
 */
#include "document/file_lock.h"

#include "platform/files/native_names.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void CPE_FileStamp::Note(const QString& path)
{
    struct stat st {};
    if (::stat(qx::platform::nativePath(path).constData(), &st) != 0) {
        *this = CPE_FileStamp();
        return;
    }
    m_size = st.st_size;
    m_mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    m_identity = qx::platform::fileIdentityOf(path);
    // Device and inode come from the same stat as size and time, so the four values that
    // ChangedSince compares belong together.
    m_identity.device = st.st_dev;
    m_identity.inode = st.st_ino;
}

bool CPE_FileStamp::ChangedSince(const QString& path) const
{
    CPE_FileStamp now;
    now.Note(path);
    if (!now.IsNoted())
        return true;
    return now.m_size != m_size || now.m_mtimeNs != m_mtimeNs ||
        now.m_identity.device != m_identity.device || now.m_identity.inode != m_identity.inode;
}

CPE_FileLock::~CPE_FileLock()
{
    Close();
}

bool CPE_FileLock::Open(const QString& path)
{
    Close();
    m_path = path;
    return Reopen();
}

bool CPE_FileLock::Reopen(bool noteState)
{
    if (m_fd >= 0)
        return true;
    const QByteArray native = qx::platform::nativePath(m_path);
    // Never waits on a pipe or device put at the file's name.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // LOCK_NB turns another process's exclusive lock into a failure instead of a wait.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    if (noteState || !m_stamp.IsNoted())
        NoteCurrentState();
    return true;
}

void CPE_FileLock::Close()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

void CPE_FileLock::NoteCurrentState()
{
    m_stamp.Note(m_path);
}

bool CPE_FileLock::ChangedOutside() const
{
    return m_stamp.ChangedSince(m_path);
}
