#include "document/file_lock.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool CPE_FileLock::Reopen()
{
    if (m_fd >= 0)
        return true;
    const QByteArray native = QFile::encodeName(m_path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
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

namespace {

bool statPath(const QString& path, std::int64_t* size, std::int64_t* mtimeNs)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *size = st.st_size;
    *mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

}  // namespace

void CPE_FileLock::NoteCurrentState()
{
    if (!statPath(m_path, &m_size, &m_mtimeNs)) {
        m_size = -1;
        m_mtimeNs = -1;
    }
}

bool CPE_FileLock::ChangedOutside() const
{
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    if (!statPath(m_path, &size, &mtime))
        return true;
    return size != m_size || mtime != m_mtimeNs;
}
