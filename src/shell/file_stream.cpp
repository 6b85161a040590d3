/*
 * Serves the PDF core with reads and writes at given offsets on one file descriptor. The
 * constructor sets m_bOpened last, once the file is open and proves to be no folder; the calls
 * that use the descriptor test that flag first. Each transfer carries its own offset, so no file
 * position is shared between calls.
 */
#include "shell/file_stream.h"

#include "platform/files/native_names.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CPE_FileStream::CPE_FileStream(void* source, const QString& path, unsigned openMode)
{
    int flags = O_CLOEXEC;
    // modeRead is 0 and cannot be tested as a flag, so reading alone is what remains. With both
    // other access flags given, read/write wins.
    if (openMode & modeReadWrite)
        flags |= O_RDWR;
    else if (openMode & modeWrite)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (openMode & modeCreate) {
        flags |= O_CREAT;
        if (!(openMode & modeNoTruncate))
            flags |= O_TRUNC;
    }
    if (path.isEmpty())
        return;
    const QByteArray name = qx::platform::nativePath(path);
    int fd;
    do {
        fd = ::open(name.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is no file
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_bOpened = true;
    m_nOpenMode = openMode;
    m_pSource = source;
}

CPE_FileStream::~CPE_FileStream()
{
    if (m_bOpened)
        ::close(m_fd);
}

std::size_t CPE_FileStream::ReadBlock(void* buffer, std::size_t size)
{
    (void)buffer;
    (void)size;
    return 0;
}

std::int64_t CPE_FileStream::GetSize()
{
    if (!m_bOpened)
        return 0;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::int64_t>(st.st_size);
}

int CPE_FileStream::SetRange(std::int64_t offset, std::int64_t size)
{
    (void)offset;
    (void)size;
    return 0;
}

int CPE_FileStream::ReadBlock(void* buffer, std::int64_t offset, std::size_t size)
{
    if (!m_bOpened || offset < 0 || (size > 0 && !buffer))
        return 0;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // One pread may bring less than asked, hence the loop. For 4 bytes at offset 8 of a
        // 10-byte file, the first call brings 2, the next 0, and the last 2 bytes are zeroed
        // below.
        const ssize_t n = ::pread(
            m_fd, out + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (n == 0)
            break;  // end of file
        done += static_cast<std::size_t>(n);
    }
    if (done < size)
        std::memset(out + done, 0, size - done);
    return 1;
}

int CPE_FileStream::WriteBlock(const void* data, std::size_t size)
{
    // On a closed stream GetSize answers 0 and the other overload refuses the write.
    return WriteBlock(data, GetSize(), size);
}

int CPE_FileStream::Flush()
{
    if (!m_bOpened)
        return 0;
    return ::fsync(m_fd) == 0 ? 1 : 0;
}

int CPE_FileStream::WriteBlock(const void* data, std::int64_t offset, std::size_t size)
{
    if (!m_bOpened || offset < 0 || (size > 0 && !data))
        return 0;
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(
            m_fd, in + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        // Without this a write that makes no progress would loop for ever.
        if (n == 0)
            return 0;
        done += static_cast<std::size_t>(n);
    }
    return 1;
}
