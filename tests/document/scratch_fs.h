// A small file system for one test: a tmpfs of a given size mounted over a folder in a mount
// namespace of the test's own thread (so nothing outside the test process sees it), optionally
// made read-only. Needs the right to mount (the tests run as root); `ok()` is false otherwise.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace qx::test {

class ScratchFs {
public:
    ScratchFs(const QString& folder, long long bytes)
        : m_folder(QFile::encodeName(folder))
        , m_options("size=" + QByteArray::number(bytes) + ",mode=0777")
    {
        static const bool isolated = [] {
            return ::unshare(CLONE_NEWNS) == 0 &&
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        }();
        m_ok = isolated &&
            ::mount("qx-scratch", m_folder.constData(), "tmpfs", 0, m_options.constData()) == 0;
    }
    ~ScratchFs()
    {
        if (m_ok)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    ScratchFs(const ScratchFs&) = delete;
    ScratchFs& operator=(const ScratchFs&) = delete;

    bool ok() const { return m_ok; }
    bool makeReadOnly()
    {
        return ::mount(nullptr, m_folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                   m_options.constData()) == 0;
    }
    // Fills the file system with one file until no byte more fits.
    bool fill(const QString& name)
    {
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            return false;
        char block[4096] = {};
        int err = 0;
        for (;;) {
            if (::write(fd, block, sizeof block) < 0) {
                err = errno;
                break;
            }
        }
        for (;;) {  // the last partial block
            if (::write(fd, block, 1) < 0)
                break;
        }
        ::close(fd);
        return err == ENOSPC;
    }

private:
    QByteArray m_folder;
    QByteArray m_options;
    bool m_ok = false;
};

}  // namespace qx::test
